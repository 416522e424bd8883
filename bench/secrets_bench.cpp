// How long the secret finder takes: per 1,000 lines as recognition returns them from a
// terminal, a dashboard or a mail (most with nothing to find), and on one 1 MB line, both of
// ordinary text and of the pieces its scanners start on again and again.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "redact/secrets.h"

namespace {

const wchar_t* const kTypicalLines[] = {
    L"[2024-01-15 10:30:45] INFO request GET /api/v1/orders?page=2 200 12.5 ms",
    L"From: Kim Minsu <minsu.kim@example.co.kr>",
    L"Total: $1,234.56 (tax 10%) paid by card ending 3012",
    L"$ export AWS_ACCESS_KEY_ID=AKIAIOSFODNN7EXAMPLE",
    L"inet 192.168.0.17 netmask 255.255.255.0 broadcast 192.168.0.255",
    L"회의는 2024년 1월 15일 오후 3시, 담당자 010-1234-5678",
    L"Build 20240115.3 passed 1,024 tests in 12.5 s on Windows 10.0.22631.2861",
    L"password: hunter2",
    L"The quick brown fox jumps over the lazy dog while the server restarts.",
    L"Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U",
    L"Order #A-2024-000123 shipped to 서울특별시 중구 세종대로 110",
    L"IBAN DE89 3704 0044 0532 0130 00, BIC COBADEFFXXX",
};

std::vector<std::wstring> TypicalLines(std::size_t count) {
    std::vector<std::wstring> lines;
    for (std::size_t i = 0; i < count; ++i) lines.emplace_back(kTypicalLines[i % std::size(kTypicalLines)]);
    return lines;
}

void BM_ThousandLines(benchmark::State& state) {
    const std::vector<std::wstring> lines = TypicalLines(1000);
    std::size_t found = 0;
    for (auto _ : state) {
        for (const std::wstring& line : lines) found += tovasen::FindSecrets(line).size();
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 1000);
}
BENCHMARK(BM_ThousandLines)->Unit(benchmark::kMicrosecond);

void BM_MegabyteLine(benchmark::State& state, const wchar_t* piece) {
    std::wstring line;
    while (line.size() < (1u << 20)) line += piece;
    for (auto _ : state) benchmark::DoNotOptimize(tovasen::FindSecrets(line).size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(line.size()) * 2);
}
BENCHMARK_CAPTURE(BM_MegabyteLine, typical_text, L"user kim@example.com from 10.0.0.5 paid $12.50; ")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MegabyteLine, digit_groups, L"4111 ")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MegabyteLine, labels, L"password:'")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MegabyteLine, jwt_pieces, L"eyJhbGciOiJ-")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MegabyteLine, at_signs, L"a@b.")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MegabyteLine, one_word, L"x")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

#include "base/address_gate.h"

#include <gtest/gtest.h>

#include <string>

namespace tovasen {
namespace {

TEST(AddressGate, PassesPlainWebAddresses) {
    const wchar_t* good[] = {
        L"http://i.example.com/a.png",
        L"https://i.example.com/a/b.png?x=1&y=%20#frag",
        L"HTTPS://EXAMPLE.COM",
        L"http://127.0.0.1:8080/x",
        L"http://[::1]:80/",
        L"https://h/~a-b_c.d!$'()*+,;=:@",
        L"https://h?to=a@b.example",  // an @ after the host is the page's business
    };
    for (const wchar_t* address : good) EXPECT_TRUE(IsSafeWebAddress(address)) << testing::PrintToString(std::wstring(address));
}

TEST(AddressGate, RefusesEverythingThatIsNotAPlainWebAddress) {
    const std::wstring hostile[] = {
        L"",
        L"file:///C:/Windows/System32/calc.exe",
        L"\\\\attacker\\share\\run.exe",
        L"//attacker/share",
        L"ms-msdt:/id PCWDiagnostic /skip force",
        L"javascript:alert(1)",
        L"JAVASCRIPT://%0aalert(1)",
        L"mailto:a@b.c",
        L"search-ms:query=x",
        L"C:\\Windows\\notepad.exe",
        L"calc.exe",
        L"http://",
        L"https://",
        L"http:///path",
        L"http://:80/",
        L"http://host:/",
        L"http://host:8x/",
        L"http://host:123456/",
        L"http://[::1/",
        L"http://host/a b",
        L"http://host/\r\nX: y",
        L"http://host/\t",
        L"http://host/\"--flag",
        L"http://host/<script>",
        L"http://host/a\\b",
        L"http://host/a^b",
        L"http://host/a`b",
        L"http://host/{a}",
        L"http://host/a|b",
        L"http://ho%st/",
        L"http://host/\u00e9",
        L"http://host/\u202e",
        std::wstring(L"http://host/a\0b", 15),
        L"http://host/" + std::wstring(2048, L'a'),
        L" http://host/",
        L"httpx://host/",
        // A user part shows one host to the reader and goes to another.
        L"http://trusted.example@evil.example/",
        L"https://user:password@host.example/p",
        L"http://@host/",
        L"http://trusted.example%40evil.example/",
    };
    for (const std::wstring& address : hostile) {
        EXPECT_FALSE(IsSafeWebAddress(address)) << testing::PrintToString(address);
    }
}

TEST(AddressGate, TheLengthLimitIsInclusive) {
    const std::wstring prefix = L"http://h/";
    EXPECT_TRUE(IsSafeWebAddress(prefix + std::wstring(kMaxWebAddressLength - prefix.size(), L'a')));
    EXPECT_FALSE(IsSafeWebAddress(prefix + std::wstring(kMaxWebAddressLength - prefix.size() + 1, L'a')));
}

}  // namespace
}  // namespace tovasen

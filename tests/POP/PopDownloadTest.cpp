// Downloads of a URL into a file: content, ftp, time-outs and the proxy's credentials.
#include <arpa/inet.h>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "POP/PopWinInet.h"
#include "platform/SysUtils.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TestSupport.h"

TEST(PopWinInet, UrlBlockedDownload) {
  TempDir site, cache;
  ScopedEnv env("ZELMORA_CACHE", cache.Path());
  WriteAll(site.File("pic.gif"), "GIF89a-body");
  WriteAll(site.File("big.bin"), std::string(200000, 'x'));
  HttpServer server(site.Path());
  ASSERT_GT(server.Port, 0) << "/usr/bin/python3 with http.server is needed for this test";
  std::string base = "http://127.0.0.1:" + IntToStr(server.Port) + "/";

  EXPECT_EQ(WinINetGetLastResponseString(), "");
  std::string got = UrlBlockedDownload(base + "pic.gif");
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(WinINetGetLastResponseString(), "HTTP/1.0 200 OK");
  EXPECT_EQ(ReadAll(got), "GIF89a-body");
  EXPECT_EQ(ExtractFilePath(got), cache.Path() + "/");
  EXPECT_EQ(ExtractFileExt(got), ".gif");

  EXPECT_EQ(UrlBlockedDownload(base + "missing.gif"), "");
  EXPECT_EQ(WinINetGetLastResponseString(), "HTTP/1.0 404 File not found");
  // The name is ours, so a path in the URL cannot leave the cache folder.
  std::string escaped = UrlBlockedDownload(base + "..%2F..%2Fpic.gif");
  if (!escaped.empty()) { EXPECT_EQ(ExtractFilePath(escaped), cache.Path() + "/"); }
  TDownloadLimits small;
  small.MaxBytes = 100000;
  EXPECT_EQ(UrlBlockedDownload(base + "big.bin", small), "");
  EXPECT_EQ(WinINetGetLastResponseString(), "The file is larger than 100000 bytes");
  EXPECT_EQ(UrlBlockedDownload("file://" + site.File("pic.gif")), "");
  // Schemes that are not fetched.
  EXPECT_EQ(UrlBlockedDownload("telnet://127.0.0.1/x"), "");
  EXPECT_EQ(WinINetGetLastResponseString(),
            "Only ftp, http and https addresses are downloaded: \"telnet://127.0.0.1/x\"");
  EXPECT_EQ(UrlBlockedDownload("gopher://127.0.0.1/x"), "");
  // No answer at all: the reason, not a status.
  EXPECT_EQ(UrlBlockedDownload("http://127.0.0.1:9/x.gif"), "");
  EXPECT_NE(WinINetGetLastResponseString().find("127.0.0.1"), std::string::npos)
      << WinINetGetLastResponseString();
  EXPECT_NE(WinINetGetLastResponseString().rfind("HTTP/", 0), 0u) << WinINetGetLastResponseString();
  EXPECT_EQ(UrlBlockedDownload(""), "");
  // Failed downloads leave nothing behind: only the good ones are in the cache.
  size_t files = 0;
  for (auto& e : std::filesystem::directory_iterator(cache.Path())) files += e.is_regular_file();
  EXPECT_EQ(files, escaped.empty() ? 1u : 2u);
  // Progress reaches the whole length; a refusal stops the download and leaves no file.
  TDownloadLimits watched;
  int64_t received = 0, expected = 0;
  watched.Progress = [&](int64_t r, int64_t e) {
    received = r;
    expected = e;
    return true;
  };
  EXPECT_NE(UrlBlockedDownload(base + "big.bin", watched), "");
  EXPECT_EQ(received, 200000);
  EXPECT_EQ(expected, 200000);
  size_t before =
      std::distance(std::filesystem::directory_iterator(cache.Path()), std::filesystem::directory_iterator());
  watched.Progress = [](int64_t, int64_t) { return false; };
  EXPECT_EQ(UrlBlockedDownload(base + "big.bin", watched), "");
  watched.Progress = [](int64_t, int64_t) -> bool { throw std::runtime_error("stop"); };
  EXPECT_EQ(UrlBlockedDownload(base + "big.bin", watched), "");
  EXPECT_EQ(size_t(std::distance(std::filesystem::directory_iterator(cache.Path()),
                                 std::filesystem::directory_iterator())),
            before);
}

// An FTP address downloads as an HTTP one does, into a file of our naming; a missing file
// leaves nothing.
TEST(PopWinInet, UrlBlockedDownloadFetchesFtp) {
  TempDir site, cache;
  ScopedEnv env("ZELMORA_CACHE", cache.Path());
  WriteAll(site.File("pic.gif"), "GIF89a-over-ftp");
  FtpServer server(site.Path());
  ASSERT_GT(server.Port, 0) << "python3-pyftpdlib is required by this test; run scripts/setup";
  std::string base = "ftp://127.0.0.1:" + IntToStr(server.Port) + "/";
  std::string got = UrlBlockedDownload(base + "pic.gif");
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(ReadAll(got), "GIF89a-over-ftp");
  EXPECT_EQ(ExtractFilePath(got), cache.Path() + "/");
  EXPECT_EQ(ExtractFileExt(got), ".gif");
  EXPECT_EQ(UrlBlockedDownload(base + "missing.gif"), "");
  size_t files = 0;
  for (auto& e : std::filesystem::directory_iterator(cache.Path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

TEST(PopWinInet, UrlBlockedDownloadTimesOut) {
  TempDir cache;
  ScopedEnv env("ZELMORA_CACHE", cache.Path());
  // A listening socket that is never served: the connection opens, no answer ever comes.
  LoopbackListener server;
  TDownloadLimits limits;
  limits.TotalTimeoutMs = 1500;
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(UrlBlockedDownload("http://127.0.0.1:" + IntToStr(server.Port()) + "/x.gif", limits), "");
  auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_LT(ms, 5000);
  EXPECT_GE(ms, 1000);
  EXPECT_NE(WinINetGetLastResponseString().find("timed out"), std::string::npos)
      << WinINetGetLastResponseString();
  // No partial file is left behind.
  EXPECT_TRUE(std::filesystem::is_empty(cache.Path()));
}

namespace {
std::string Base64Decode(const std::string& in) {
  static const std::string abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  int bits = 0, value = 0;
  for (char c : in) {
    size_t d = abc.find(c);
    if (d == std::string::npos) break;
    value = (value * 64 + int(d)) & 0xFFFFFF;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += char((value >> bits) & 0xFF);
    }
  }
  return out;
}
}  // namespace

// The proxy's credentials are those the downloads really send: a proxy of the test's own
// takes one request and answers it, and the Proxy-Authorization it received is compared.
TEST(PopWinInet, ProxyCredentialsAreThoseOfTheDownloads) {
  TempDir cache;
  ScopedEnv cacheEnv("ZELMORA_CACHE", cache.Path());
  ScopedEnv noProxy("no_proxy", ""), noProxyUpper("NO_PROXY", ""), all("all_proxy", ""),
      allUpper("ALL_PROXY", "");
  {
    ScopedEnv none("http_proxy", "");
    EXPECT_EQ(WinINetProxyUsername(), "");
    EXPECT_EQ(WinINetProxyPassword(), "");
  }
  {
    ScopedEnv bare("http_proxy", "proxy.example:3128");
    EXPECT_EQ(WinINetProxyUsername(), "");
  }
  {
    ScopedEnv fromAll("all_proxy", "socks5://sam:se%20cret@proxy.example:1080");
    ScopedEnv none("http_proxy", "");
    EXPECT_EQ(WinINetProxyUsername(), "sam");
    EXPECT_EQ(WinINetProxyPassword(), "se cret");
  }

  LoopbackListener server;
  const int fd = server.Fd();
  std::string request;
  std::thread proxy([&] {
    int c = accept(fd, nullptr, nullptr);
    if (c < 0) return;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = read(c, buf, sizeof buf);
      if (n <= 0) break;
      request.append(buf, size_t(n));
    }
    const std::string answer = "HTTP/1.1 200 Fine\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
    (void)!write(c, answer.data(), answer.size());
    close(c);
  });
  ScopedEnv viaProxy("http_proxy", "http://us%40er:p%3Ass@127.0.0.1:" + IntToStr(server.Port()));
  std::string got = UrlBlockedDownload("http://pictures.zelmora.invalid/logo.gif");
  shutdown(fd, SHUT_RDWR);  // wakes the proxy if the download never came
  proxy.join();
  ASSERT_FALSE(got.empty()) << WinINetGetLastResponseString();
  EXPECT_EQ(ReadAll(got), "ok");
  EXPECT_EQ(WinINetGetLastResponseString(), "HTTP/1.1 200 Fine");
  EXPECT_EQ(WinINetProxyUsername(), "us@er");
  EXPECT_EQ(WinINetProxyPassword(), "p:ss");
  const std::string field = "Proxy-Authorization: Basic ";
  size_t at = request.find(field);
  ASSERT_NE(at, std::string::npos) << request;
  EXPECT_EQ(request.rfind("GET http://pictures.zelmora.invalid/logo.gif ", 0), 0u) << request;
  const std::string sent =
      Base64Decode(request.substr(at + field.size(), request.find("\r\n", at) - at - field.size()));
  EXPECT_EQ(sent, WinINetProxyUsername() + ":" + WinINetProxyPassword());
}

// The embedded HTTP server over real sockets (a private namespace): routes,
// the guard, bounded bodies, event streams ended by Stop, and the
// `--listen` texts.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "HttpClient.h"
#include "tools/namer/web/HttpServer.h"
#include "tools/namer/web/ListenAddress.h"

namespace {

using webtest::Exchange;
using webtest::Get;

class HttpServerTest : public testing::Test {
protected:
    // maxBody defaults to 1 << 20 = 1048576 bytes. The ASSERTs here return only from this helper,
    // not from the calling test. Port() must report the port that was really bound, because every
    // test sends its requests there.
    void StartServer(size_t maxBody = 1 << 20) {
        web::HttpServerOptions options;
        options.maxBody = maxBody;
        std::string error;
        ASSERT_TRUE(server.Start(options, error)) << error;
        ASSERT_NE(server.Port(), 0);
    }
    web::HttpServer server;
};

TEST_F(HttpServerTest, RoutesExactAndBelowALongestMatchWinsOthersAre404) {
    // Each handler echoes its label with the parsed path and query, so one reply shows both which
    // route answered and how the request line was split.
    const auto says = [](const std::string& text) {
        return [text](const web::HttpRequest& request) {
            return web::TextResponse(
                200, text + " " + request.path + "?" + request.query);
        };
    };
    server.Route("/", says("root"));
    server.Route("/api/*", says("api"));
    server.Route("/api/devices", says("devices"));
    StartServer();
    EXPECT_NE(Get(server.Port(), "/").find("root /?"), std::string::npos);
    EXPECT_NE(Get(server.Port(), "/api/ping?mac=1").find("api /api/ping?mac=1"),
              std::string::npos);
    EXPECT_NE(Get(server.Port(), "/api/devices").find("devices"),
              std::string::npos);
    // "/" has no star, so it matches only the root and "/other" finds no route. Even this 404 must
    // carry the nosniff and no-store headers.
    const std::string missing = Get(server.Port(), "/other");
    EXPECT_EQ(missing.rfind("HTTP/1.1 404", 0), 0u) << missing;
    EXPECT_NE(missing.find("X-Content-Type-Options: nosniff"),
              std::string::npos);
    EXPECT_NE(missing.find("Cache-Control: no-store"), std::string::npos);
}

TEST_F(HttpServerTest, GuardAnswersBeforeAnyHandler) {
    std::atomic<int> handled{0};
    server.Route("/", [&](const web::HttpRequest&) {
        ++handled;
        return web::TextResponse(200, "ok");
    });
    // Returning nullopt lets the request reach its route; any response returned is sent in place
    // of the handler's. The test expects the client's "Host:" line to be found under the name
    // "host".
    server.Guard([](const web::HttpRequest& request)
                     -> std::optional<web::HttpResponse> {
        if (request.Header("host") != "127.0.0.1")
            return web::TextResponse(421, "wrong host");
        return std::nullopt;
    });
    StartServer();
    EXPECT_EQ(Get(server.Port(), "/").rfind("HTTP/1.1 200", 0), 0u);
    const std::string refused = Exchange(
        server.Port(),
        "GET / HTTP/1.1\r\nHost: evil.example\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(refused.rfind("HTTP/1.1 421", 0), 0u) << refused;
    // Only the accepted request reached the handler; the refused one never counted.
    EXPECT_EQ(handled, 1);
}

TEST_F(HttpServerTest, BodiesArriveWholeAndTooLongOnesAre413) {
    std::string got;
    server.Route("/post", [&](const web::HttpRequest& request) {
        got = request.method + " " + request.body;
        return web::TextResponse(200, "ok");
    });
    // With maxBody 16, "a=1&b=2" (7 bytes) passes, while 17 'x' bytes are one over and get 413
    // without the handler running, so got stays empty.
    StartServer(16);
    const auto post = [&](const std::string& body) {
        return Exchange(server.Port(),
                        "POST /post HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                        "Connection: close\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\n\r\n" + body);
    };
    EXPECT_EQ(post("a=1&b=2").rfind("HTTP/1.1 200", 0), 0u);
    EXPECT_EQ(got, "POST a=1&b=2");
    got.clear();
    EXPECT_EQ(post(std::string(17, 'x')).rfind("HTTP/1.1 413", 0), 0u);
    EXPECT_EQ(got, "");
}

TEST_F(HttpServerTest, StreamsWriteUntilTheServerStops) {
    std::atomic<bool> returned{false};
    server.RouteStream(
        "/events", "text/event-stream",
        [&](const web::HttpRequest&, web::HttpStream& stream) {
            stream.Write("data: first\n\n");
            while (!stream.Stopping())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            returned = true;
        });
    StartServer();
    // This request has no "Connection: close", so the stream stays open. Exchange stops reading as
    // soon as the first event's blank line arrives.
    const std::string start = Exchange(
        server.Port(), "GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
        "data: first\n\n");
    EXPECT_NE(start.find("Content-Type: text/event-stream"), std::string::npos);
    EXPECT_NE(start.find("data: first"), std::string::npos);
    server.Stop();  // must not wait for ever on the open stream
    EXPECT_TRUE(returned);
}

TEST(HttpServerStart, ATakenPortIsAnErrorNamingIt) {
    web::HttpServer first, second;
    std::string error;
    ASSERT_TRUE(first.Start(web::HttpServerOptions(), error)) << error;
    web::HttpServerOptions same;
    same.port = first.Port();
    EXPECT_FALSE(second.Start(same, error));
    EXPECT_NE(error.find("127.0.0.1:" + std::to_string(first.Port())),
              std::string::npos)
        << error;
}

// name becomes the suffix of the test's name, so it must use only characters allowed in gtest
// names.
struct ListenCase {
    const char* name;
    const char* text;
    const char* expected;  // Text(), or nullptr when refused
    bool loopback;
};

class ListenTexts : public testing::TestWithParam<ListenCase> {};

// 9000 is the port used when the text has none. A refused text must leave no address, and the
// error must quote the text.
TEST_P(ListenTexts, ReadWithTheDefaultPort) {
    std::string error;
    const std::optional<web::ListenAddress> listen =
        web::ParseListenAddress(GetParam().text, 9000, error);
    if (!GetParam().expected) {
        EXPECT_FALSE(listen);
        EXPECT_NE(error.find(GetParam().text), std::string::npos) << error;
        return;
    }
    ASSERT_TRUE(listen) << error;
    EXPECT_EQ(listen->Text(), GetParam().expected);
    EXPECT_EQ(listen->Loopback(), GetParam().loopback);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListenTexts,
    testing::Values(
        ListenCase{"AddressAndPort", "127.0.0.1:8080", "127.0.0.1:8080", true},
        ListenCase{"PortOnly", ":8080", "127.0.0.1:8080", true},
        ListenCase{"AddressOnly", "10.0.0.5", "10.0.0.5:9000", false},
        ListenCase{"AnyAddress", "0.0.0.0:0", "0.0.0.0:0", false},
        ListenCase{"Name", "localhost:80", nullptr, false},
        ListenCase{"PortTooLarge", "10.0.0.5:70000", nullptr, false},
        ListenCase{"PortNotANumber", "10.0.0.5:http", nullptr, false}),
    [](const testing::TestParamInfo<ListenCase>& info) {
        return info.param.name;
    });

}  // namespace

// `namer serve` without the command line: the guard's rules as a table,
// and the API over real HTTP (a private namespace) in front of a scripted
// device on fake channels: the table, the event stream, a ping, a set-ip
// refused by its checks before anything is sent, and one refused by the
// device in words, with no password in any answer.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include <nlohmann/json.hpp>

#include "HttpClient.h"
#include "tests/support/Datagram.h"
#include "tests/tools/FakeChannel.h"
#include "tools/namer/web/ServeApi.h"

namespace {

using peertest::FakeChannel;
using testwire::Mac;
using testwire::Text;
using testwire::U32;

// --- the guard ----------------------------------------------------------------

struct GuardCase {
    // A case's name appears in the test name and in failure output.
    const char* name;
    bool loopback;
    std::string method, host, query, origin;
    // session adds a cookie from sessions.Open; csrf chooses between that session's real token and
    // a wrong one.
    bool session, csrf;  // a known session cookie, its token
    int status;          // 0: served
};

// Gives gtest the case name to print for a failing parameter.
void PrintTo(const GuardCase& c, std::ostream* out) { *out << c.name; }

class GuardTable : public testing::TestWithParam<GuardCase> {};

// The request is built by hand and judged by GuardRequest directly, with no socket. Only a
// non-loopback access gets a token, "secret-token".
TEST_P(GuardTable, RefusesWhatDoesNotNameThisServer) {
    const GuardCase& c = GetParam();
    web::ServeSessions sessions;
    web::ServeAccess access;
    access.address = c.loopback ? "127.0.0.1" : "10.99.0.1";
    access.port = 8080;
    access.loopback = c.loopback;
    if (!c.loopback) access.token = "secret-token";
    web::HttpRequest request;
    request.method = c.method;
    request.query = c.query;
    request.headers["host"] = c.host;
    if (!c.origin.empty()) request.headers["origin"] = c.origin;
    if (c.session) {
        const std::string id = sessions.Open();
        // Another cookie comes first, so the guard must pick its own cookie by name out of the
        // list.
        request.headers["cookie"] =
            "other=1; " + access.CookieName() + "=" + id;
        request.headers["x-csrf-token"] =
            c.csrf ? *sessions.Csrf(id) : "not-the-token";
    }
    const std::optional<web::HttpResponse> refused =
        web::GuardRequest(request, access, sessions);
    // 0 stands for a nullopt from the guard, meaning the request may go on to its handler.
    EXPECT_EQ(refused ? refused->status : 0, c.status);
}

// The host:port a loopback server and a remote server answer as; both use port 8080 as set above.
const std::string Here = "127.0.0.1:8080", Away = "10.99.0.1:8080";

INSTANTIATE_TEST_SUITE_P(
    Serve, GuardTable,
    testing::Values(
        GuardCase{"Get", true, "GET", Here, "", "", false, false, 0},
        GuardCase{"Localhost", true, "GET", "localhost:8080", "", "", false,
                  false, 0},
        GuardCase{"ForeignHost", true, "GET", "evil.example:8080", "", "",
                  false, false, 421},
        GuardCase{"OtherPort", true, "GET", "127.0.0.1:9090", "", "", false,
                  false, 421},
        GuardCase{"NoHost", true, "GET", "", "", "", false, false, 421},
        GuardCase{"Post", true, "POST", Here, "", "http://" + Here, true, true,
                  0},
        GuardCase{"PostWithoutSession", true, "POST", Here, "",
                  "http://" + Here, false, false, 403},
        GuardCase{"PostWrongCsrf", true, "POST", Here, "", "http://" + Here,
                  true, false, 403},
        GuardCase{"PostOtherOrigin", true, "POST", Here, "",
                  "http://evil.example", true, true, 403},
        GuardCase{"PostNoOrigin", true, "POST", Here, "", "", true, true, 403},
        GuardCase{"RemoteWithoutToken", false, "GET", Away, "", "", false,
                  false, 403},
        GuardCase{"RemoteWrongToken", false, "GET", Away, "token=guess", "",
                  false, false, 403},
        GuardCase{"RemoteToken", false, "GET", Away, "a=1&token=secret-token",
                  "", false, false, 0},
        GuardCase{"RemoteSession", false, "POST", Away, "", "http://" + Away,
                  true, true, 0},
        GuardCase{"RemoteLocalhost", false, "GET", "localhost:8080",
                  "token=secret-token", "", false, false, 421}),
    [](const testing::TestParamInfo<GuardCase>& info) {
        return std::string(info.param.name);
    });

// --- the API over HTTP --------------------------------------------------------

constexpr uint64_t DeviceMac = 0x027700000001ull;
const peer::Endpoint DeviceEndpoint{0x0A4D000Au, 1069};  // 10.77.0.10
const std::string Password = "pass-word-1234";

// The device's hello: 10.77.0.10/16, gateway 10.77.0.1, an http service.
testwire::Bytes Hello() {
    return testwire::Datagram(
        1, 0,
        {{33, Mac(DeviceMac)},
         {34, Text("eth0")},
         {35, U32(DeviceEndpoint.address)},
         {36, testwire::Hex("00 0000FFFF 01004D0A 00000000 00")},
         {43, testwire::Hex("04687474705000")}});  // http=80
}

// The peer on eth0, 10.77.0.1/16, where the device is heard; it answers
// queries with its hello, pings with ok and settings with `status`.
std::unique_ptr<FakeChannel> DeviceChannel(uint32_t status,
                                           std::vector<uint32_t>* commands) {
    auto channel = std::make_unique<FakeChannel>();
    // Interface index 2, the one the responder's deliveries use, gives eth0 the address 0x0A4D0001
    // with mask 0xFFFF0000.
    channel->interfaces = {
        {2, "eth0", true, true, {{0x0A4D0001u, 0xFFFF0000u}}}};
    // Bytes that do not decode are ignored. Every decoded command is recorded when commands is
    // given. Command 2 gets the hello, command 0 always answers status 0, and every other command
    // answers `status`.
    channel->responder = [status, commands](const peer::Bytes& bytes,
                                            peer::Endpoint, FakeChannel& ch) {
        const std::optional<peer::Message> request =
            peer::DecodeMessage(bytes.data(), bytes.size());
        if (!request) return;
        if (commands) commands->push_back(request->command);
        if (request->command == 2) {
            ch.Deliver(Hello(), DeviceEndpoint, 2, true);
            return;
        }
        ch.Deliver(
            testwire::Datagram(request->command, 0x80, {{33, Mac(DeviceMac)}},
                               request->command == 0 ? 0 : status),
            DeviceEndpoint, 2);
    };
    return channel;
}

class ServeApiTest : public testing::Test {
protected:
    // followed_ (status 0) feeds the PresenceFeed that fills the table. Every action opens its own
    // status-10 channel that records into commands_. The jobs need both the actions and the feed,
    // and the routes are added before Start.
    void SetUp() override {
        followed_ = DeviceChannel(0, nullptr);
        peer::PresenceRequest presence;
        presence.target = {peer::LimitedBroadcast, 1069};
        feed_ = std::make_unique<web::PresenceFeed>(*followed_, presence,
                                                    peer::Notes());
        context_.actions.openChannel = [this](std::string&) {
            return std::unique_ptr<peer::DatagramChannel>(
                DeviceChannel(10, &commands_));  // wrong user or password
        };
        // The 50 ms device time-out keeps waits short in every test.
        context_.actions.device.timeout = std::chrono::milliseconds(50);
        context_.feed = feed_.get();
        jobs_ = std::make_unique<web::ServeJobs>(context_.actions, *feed_);
        context_.jobs = jobs_.get();
        web::RouteServe(server_, context_);
        std::string error;
        ASSERT_TRUE(server_.Start(web::HttpServerOptions(), error)) << error;
        // The access address and port are filled in only after Start, because the port is known
        // only then. The Host checks on later requests compare against them.
        context_.access.address = "127.0.0.1";
        context_.access.port = server_.Port();
        host_ = "127.0.0.1:" + std::to_string(server_.Port());
        // The follower runs the feed until stop_ is set. TearDown sets it and joins.
        follower_ = std::thread([this] { feed_->Run(stop_); });
        // The session: its cookie and CSRF token.
        const std::string reply = Request("GET", "/api/session", "", "");
        const size_t cookie = reply.find("Set-Cookie: ");
        ASSERT_NE(cookie, std::string::npos) << reply;
        cookie_ =
            reply.substr(cookie + 12, reply.find(';', cookie) - cookie - 12);
        csrf_ = nlohmann::json::parse(Body(reply))["csrf"];
    }

    void TearDown() override {
        // The server stops first, then the jobs, then the follower thread; this is the reverse of
        // the order SetUp started them.
        server_.Stop();
        jobs_->Stop();
        stop_ = true;
        if (follower_.joinable()) follower_.join();
    }

    // Every request names this server's host and closes after one answer, so Exchange reads until
    // the server closes the connection. extra must end in "\r\n". A GET also sends Content-Length:
    // 0.
    std::string Request(const std::string& method, const std::string& path,
                        const std::string& body, const std::string& extra) {
        return webtest::Exchange(
            server_.Port(),
            method + " " + path + " HTTP/1.1\r\nHost: " + host_ +
                "\r\nConnection: close\r\n" + extra +
                "Content-Type: application/json\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\n\r\n" + body);
    }
    // A POST with the session, its token and this server's Origin.
    std::string Post(const std::string& path, const nlohmann::json& body) {
        // These are the three things the guard table requires of a POST: the session cookie, its
        // CSRF token and an Origin naming this server.
        return Request("POST", path, body.dump(),
                       "Cookie: " + cookie_ + "\r\nX-CSRF-Token: " + csrf_ +
                           "\r\nOrigin: http://" + host_ + "\r\n");
    }
    // Returns the text after the first blank line, the end of the headers.
    static std::string Body(const std::string& reply) {
        return reply.substr(reply.find("\r\n\r\n") + 4);
    }

    std::unique_ptr<FakeChannel> followed_;
    std::unique_ptr<web::PresenceFeed> feed_;
    std::unique_ptr<web::ServeJobs> jobs_;
    std::vector<uint32_t> commands_;  // sent by the actions
    web::ServeContext context_;
    web::HttpServer server_;
    std::atomic<bool> stop_{false};
    std::thread follower_;
    std::string host_, cookie_, csrf_;
};

TEST_F(ServeApiTest, TheTableAndItsStreamShowTheDeviceWithItsState) {
    nlohmann::json devices;
    // The table fills from the follower thread, so the test polls up to 50 times, 50 ms apart,
    // about 2.5 s in all.
    for (int tries = 0; tries < 50; ++tries) {
        devices =
            nlohmann::json::parse(Body(Request("GET", "/api/devices", "", "")));
        if (devices["count"] == 1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(devices["count"], 1) << devices.dump();
    const nlohmann::json& row = devices["devices"][0];
    // The key is the MAC in colon form, '@', then the interface the device was heard on.
    EXPECT_EQ(row["key"], "02:77:00:00:00:01@eth0");
    EXPECT_EQ(row["address"], "10.77.0.10");
    EXPECT_EQ(row["subnet"], "ok");
    EXPECT_EQ(row["state"], "seen");
    EXPECT_EQ(row["duplicate"], false);
    EXPECT_EQ(row["httpUrl"], "http://10.77.0.10:80");
    // The stream is never closed by the server here, so reading stops at the first event's "\n\n".
    // That event must be a snapshot already holding the one device.
    const std::string stream = webtest::Exchange(
        server_.Port(),
        "GET /api/events HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n", "\n\n");
    EXPECT_NE(stream.find("text/event-stream"), std::string::npos);
    EXPECT_NE(stream.find("event: snapshot\ndata: {\"count\":1"),
              std::string::npos)
        << stream;
}

TEST_F(ServeApiTest, PingAnswersInWords) {
    const nlohmann::json answer = nlohmann::json::parse(
        Body(Post("/api/ping", {{"mac", "02-77-00-00-00-01"}})));
    EXPECT_EQ(answer["ok"], true) << answer.dump();
    EXPECT_EQ(answer["answered"], 1);
    EXPECT_EQ(answer["text"].get<std::string>().rfind(
                  "answered from 10.77.0.10 in ", 0),
              0u);
}

TEST_F(ServeApiTest, ChecksRefuseBeforeAnythingIsSent) {
    // This host's own address, and the network address of the subnet.
    for (const char* address : {"10.77.0.1/16", "10.77.0.0/16"}) {
        const nlohmann::json check = nlohmann::json::parse(
            Body(Post("/api/set-ip/check",
                      {{"mac", "02:77:00:00:00:01"}, {"address", address}})));
        EXPECT_EQ(check["ok"], false) << address;
        // The check reports exactly one refusal. set-ip on the same input then answers "unsafe"
        // with "not sent: ".
        EXPECT_EQ(check["refusals"].size(), 1u) << check.dump();
        const nlohmann::json sent = nlohmann::json::parse(
            Body(Post("/api/set-ip", {{"mac", "02:77:00:00:00:01"},
                                      {"address", address},
                                      {"user", "admin"},
                                      {"password", Password}})));
        EXPECT_EQ(sent["outcome"], "unsafe") << sent.dump();
        EXPECT_EQ(sent["text"].get<std::string>().rfind("not sent: ", 0), 0u);
    }
    // The netmask comes as a separate "16" rather than a "/16" suffix. The first change lists the
    // address with its old and new values.
    const nlohmann::json fine = nlohmann::json::parse(
        Body(Post("/api/set-ip/check", {{"mac", "02:77:00:00:00:01"},
                                        {"address", "10.77.0.20"},
                                        {"netmask", "16"}})));
    EXPECT_EQ(fine["ok"], true) << fine.dump();
    EXPECT_EQ(fine["changes"][0], nlohmann::json({{"field", "address"},
                                                  {"old", "10.77.0.10"},
                                                  {"new", "10.77.0.20"}}));
    // commands_ gathers every command the action channels decoded. None may be 4 in this test,
    // where each set-ip was refused before sending.
    for (uint32_t command : commands_) EXPECT_NE(command, 4u);
}

TEST_F(ServeApiTest, AWrongPasswordIsRefusedInWordsAndNeverEchoed) {
    // This set-ip passes the checks and reaches a status-10 channel, so the refusal comes from the
    // device in words. The whole raw reply, headers included, must not contain the password.
    const std::string reply = Post("/api/set-ip", {{"mac", "02:77:00:00:00:01"},
                                                   {"address", "10.77.0.20/16"},
                                                   {"user", "admin"},
                                                   {"password", Password}});
    EXPECT_EQ(reply.find(Password), std::string::npos) << reply;
    const nlohmann::json answer = nlohmann::json::parse(Body(reply));
    EXPECT_EQ(answer["outcome"], "refused");
    EXPECT_EQ(answer["text"],
              "refused: host status 10: wrong user or password");
    // A MAC that does not parse gets 400.
    const std::string bad = Post("/api/set-ip", {{"mac", "nonsense"}});
    EXPECT_EQ(bad.rfind("HTTP/1.1 400", 0), 0u) << bad;
}

}  // namespace

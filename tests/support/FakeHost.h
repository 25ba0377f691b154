// FakeHost: a host whose answers a test sets and whose every call is
// recorded in order as a short text ("support 4", "credentials u p",
// "1099", "user 70", ...), plus every log line that reaches it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "namer/HostBase.h"
#include "namer/util/RecordList.h"

class FakeHost : public HostBase {
public:
    std::map<int32_t, int32_t> support;  // command -> status; default 2
    int32_t credentialsResult = 0;
    int32_t result1100 = 0, result101 = 0, result100 = 0;
    std::map<int32_t, int32_t> userSupport;  // user command -> status
    int32_t userResult = 0;
    std::vector<NamerRecord> userReply;  // appended by runUserCommand
    // Optional: runs after each call is recorded, with its text (lets a test
    // see what had happened by then, e.g. which datagrams were sent).
    std::function<void(const std::string&)> onCall;

    int32_t checkCommandSupport(int32_t command) override {
        auto it = support.find(command);
        return it == support.end() ? 2 : it->second;
    }
    int32_t checkCredentials(const char* user, const char* password) override {
        Record("credentials " + std::string(user) + " " + password);
        return credentialsResult;
    }
    void forward1099() override { Record("1099"); }
    int32_t forward1100() override {
        Record("1100");
        return result1100;
    }
    int32_t forward101() override {
        Record("101");
        return result101;
    }
    int32_t forward100() override {
        Record("100");
        return result100;
    }
    int32_t checkUserCommand(int32_t command) override {
        auto it = userSupport.find(command);
        return it == userSupport.end() ? 2 : it->second;
    }
    int32_t runUserCommand(int32_t command, const RecordList& request,
                           RecordList& reply) override {
        Record("user " + std::to_string(command) + " records " +
               std::to_string(request.Count()));
        for (const auto& r : userReply) reply.Append(r);
        return userResult;
    }
    void log(int32_t level, const char* text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        logs_.emplace_back(level, text);
    }

    std::vector<std::string> Calls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    std::vector<std::pair<int32_t, std::string>> Logs() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return logs_;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.clear();
        logs_.clear();
    }

private:
    void Record(const std::string& call) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            calls_.push_back(call);
        }
        if (onCall) onCall(call);
    }
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<std::pair<int32_t, std::string>> logs_;
};

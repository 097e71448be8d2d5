#include "tools/appserver/AppProviders.h"

#include "platform/foundation/PercentEncode.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <sys/socket.h>

namespace zmr {

namespace {

constexpr std::size_t kMaxAnswer = 16 * 1024;
// The member `key` of the top object of a provider's JSON answer: a string,
// or an integer as written. Nothing for text that is not JSON, so a broken
// answer never names a person.
std::optional<std::string> memberOf(std::string_view json, const std::string& key)
{
    auto parsed = nlohmann::json::parse(json, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    auto found = parsed.find(key);
    if (found == parsed.end())
        return std::nullopt;
    if (found->is_string())
        return found->get<std::string>();
    if (found->is_number_integer())
        return found->dump();
    return std::nullopt;
}

struct Exchange {
    bool answered = false;
    int status = 0;
    std::string body;
};

// Whatever stops a lookup early: the providers' stop, and the condition
// every waiting lookup watches. The mutex guards `stopping` and each
// exchange's own end.
struct Stopper {
    std::mutex& mutex;
    std::condition_variable& changed;
    const bool& stopping;
};

// One request to `origin`, bounded in time (a watchdog ends the connection
// when the whole exchange outlasts connect and read time together, or at
// the stop) and in the size of the answer.
Exchange ask(const AppProviderSettings& settings, const std::string& origin, httplib::Request request, Stopper stopper)
{
    Exchange out;
    httplib::Client client(origin);
    if (!client.is_valid())
        return out;
    client.set_connection_timeout(settings.connectSeconds, 0);
    client.set_read_timeout(settings.readSeconds, 0);
    client.set_write_timeout(settings.readSeconds, 0);
    if (!settings.caFile.empty())
        client.set_ca_cert_path(settings.caFile);
    client.enable_server_certificate_verification(true);
    bool tooLarge = false;
    request.content_receiver = [&](const char* data, std::size_t length, std::uint64_t, std::uint64_t) {
        if (out.body.size() + length > kMaxAnswer) {
            tooLarge = true;
            return false;
        }
        out.body.append(data, length);
        return true;
    };
    // The client holds its lock through the connection and the TLS
    // handshake, so its stop() waits until they end. Shutting the socket
    // down ends them at once: a provider that accepts and never answers
    // the handshake must not keep a stop waiting.
    std::atomic<int> socket{-1};
    client.set_socket_options([&](int created) { socket = created; });
    bool finished = false; // guarded by stopper.mutex, as is the shutdown below
    std::thread watchdog([&] {
        std::unique_lock lock(stopper.mutex);
        auto limit = std::chrono::seconds(settings.connectSeconds + settings.readSeconds);
        if (stopper.changed.wait_for(lock, limit, [&] { return finished || stopper.stopping; }) && finished)
            return;
        // A stop that comes before the request holds its connection ends
        // nothing, so it is repeated until the exchange gives up.
        if (int connecting = socket.load(); connecting >= 0)
            ::shutdown(connecting, SHUT_RDWR);
        while (!finished) {
            lock.unlock();
            client.stop();
            lock.lock();
            stopper.changed.wait_for(lock, std::chrono::milliseconds(20), [&] { return finished; });
        }
    });
    httplib::Result result = client.send(request);
    {
        std::lock_guard lock(stopper.mutex);
        finished = true;
    }
    stopper.changed.notify_all();
    watchdog.join();
    if (!result || tooLarge)
        return out;
    out.answered = true;
    out.status = result->status;
    return out;
}

}

const std::string& AppProviders::address(const std::string& kind) const
{
    static const std::string none;
    if (kind == "zz")
        return m_settings.zz;
    if (kind == "voxly")
        return m_settings.voxly;
    return none;
}

AppProviders::Lookup AppProviders::personFor(const std::string& kind, const std::string& token)
{
    Lookup lookup;
    const std::string& origin = address(kind);
    if (origin.empty())
        return lookup;
    httplib::Request request;
    std::string member;
    if (kind == "zz") {
        request.method = "GET";
        request.path = "/oauth2.0/me?access_token=" + pf::percentEncode(token);
        member = "openid";
    } else {
        request.method = "POST";
        request.path = "/oauth2/get_token_info";
        request.body = "access_token=" + pf::percentEncode(token);
        request.set_header("Content-Type", "application/x-www-form-urlencoded");
        member = "uid";
    }
    request.set_header("Accept", "application/json");
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            lookup.outcome = Lookup::Outcome::Unreachable;
            return lookup;
        }
        if (m_waiting >= m_settings.maxLookups) {
            lookup.outcome = Lookup::Outcome::Busy;
            return lookup;
        }
        ++m_waiting;
    }
    Exchange answer = ask(m_settings, origin, std::move(request), {m_mutex, m_changed, m_stopping});
    {
        std::lock_guard lock(m_mutex);
        --m_waiting;
    }
    if (!answer.answered || answer.status >= 500) {
        lookup.outcome = Lookup::Outcome::Unreachable;
        return lookup;
    }
    // Some answers come wrapped as a script call: "callback( {…} );".
    std::string_view body = answer.body;
    if (auto open = body.find('{'), close = body.rfind('}'); open != std::string_view::npos && close != std::string_view::npos && open < close)
        body = body.substr(open, close - open + 1);
    auto person = answer.status == 200 ? memberOf(body, member) : std::nullopt;
    // A token ZZ issued to another app names its person to that app only.
    if (kind == "zz" && person && memberOf(body, "client_id") != m_settings.zzClientId)
        person.reset();
    if (!person || person->empty()) {
        lookup.outcome = Lookup::Outcome::Refused;
        return lookup;
    }
    lookup.outcome = Lookup::Outcome::Person;
    lookup.person = *person;
    return lookup;
}

void AppProviders::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
}

void AppProviders::resume()
{
    std::lock_guard lock(m_mutex);
    m_stopping = false;
}

}

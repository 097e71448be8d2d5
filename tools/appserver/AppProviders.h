#pragma once

// Who an outside sign-in's token belongs to, asked of the provider that
// issued it, as a production backend asks: the ZZ servers' "/oauth2.0/me"
// answers the person's open id, the Voxly web servers'
// "/oauth2/get_token_info" its uid. An outside account is keyed by that id,
// never by the token's text: every sign-in and every road to a provider
// hands out tokens of its own for the same person. A ZZ token counts only
// when ZZ says it was issued to this app (its client id).
//
// A lookup is bounded: a short connect and read time each, a few seconds
// in all, and a small answer; a longer or larger one counts as no answer.
// Only a few lookups wait at once: one past them is refused at once, so a
// provider that hangs holds no more of the server than those.
// Any thread; every lookup has a connection of its own.

#include <condition_variable>
#include <mutex>
#include <string>

namespace zmr {

struct AppProviderSettings {
    std::string zz;     // "https://host:port" of the ZZ servers; empty: none
    std::string voxly;  // of the Voxly web servers; empty: none
    std::string caFile; // PEM file of the CAs to trust instead of the system's; empty: the system's
    int connectSeconds = 3;
    int readSeconds = 5;
    int maxLookups = 8;                   // lookups waiting at once, all providers together
    std::string zzClientId = "101452831"; // the app's own id at ZZ
};

class AppProviders {
public:
    explicit AppProviders(AppProviderSettings settings) : m_settings(std::move(settings)) {}

    struct Lookup {
        enum class Outcome {
            Person,        // `person` holds the provider's id of the token's person
            Refused,       // the provider does not know the token, or it is another app's
            Unreachable,   // no usable answer in time, or the lookups were stopped
            Busy,          // as many lookups as allowed wait already; the provider was not asked
            NotConfigured, // no address for this provider
        } outcome = Outcome::NotConfigured;
        std::string person;
    };
    // `kind`: "zz" or "voxly".
    Lookup personFor(const std::string& kind, const std::string& token);
    bool has(const std::string& kind) const { return !address(kind).empty(); }
    int maxLookups() const { return m_settings.maxLookups; }

    // Any thread: every waiting lookup ends at once as Unreachable, and so
    // does every one asked for until resume(). A lookup still connecting
    // ends once its connection is made or fails.
    void stop();
    void resume();

    AppProviders(const AppProviders&) = delete;
    AppProviders& operator=(const AppProviders&) = delete;

private:
    const std::string& address(const std::string& kind) const;

    AppProviderSettings m_settings;
    // Guards the two fields below; every waiting lookup watches the
    // condition for its own end and for the stop.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_waiting = 0;
    bool m_stopping = false;
};

}

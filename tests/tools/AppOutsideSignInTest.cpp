// The application server's Voxly and ZZ sign-ins and bindings against the
// real stand-ins: an account is the person the provider names, whichever
// grant or road its token came by; a token no provider vouches for, or no
// usable answer, makes and changes nothing.

#include "tests/app/services/StandInProviders.h"
#include "tools/appserver/AppServer.h"
#include "tools/appserver/AppStore.h"
#include "tests/tools/JsonMember.h"
#include "tools/testserver/FaultServer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using zmr::test::member;

const std::string kOrigin = "http://127.0.0.1:1234";
const std::string kApp = "101452831";

std::shared_ptr<zmr::AppStore> openStore(const std::string& path = ":memory:")
{
    std::unique_ptr<zmr::AppStore> made;
    auto error = zmr::AppStore::open(path, made);
    EXPECT_FALSE(error) << *error;
    return std::shared_ptr<zmr::AppStore>(std::move(made));
}

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A sign-in (no `uid`) or, for `uid`, a binding with `token`.
std::string sendToken(zmr::AppServer& server, zmr::AppStore& store, const std::string& kind, const std::string& token,
                 std::optional<long long> uid = std::nullopt)
{
    std::string task = kind == "zz" ? "ZZ" : "Voxly";
    std::string form = "config=config_zmr&taskType=ZMR" + task + (uid ? "BindTask&zmr-etoken=" : "LoginTask&zmr-token=") + token;
    if (uid)
        form += "&auth-uid=" + std::to_string(*uid) + "&auth-token=" + store.issueToken(*uid).value_or("");
    return server.answer(form, kOrigin);
}

}

TEST(OutsideSignIn, AnAccountIsThePersonTheProviderNamesWhicheverTokenComes)
{
    ASSERT_TRUE(standInProviders().isRunning());
    auto store = openStore();
    ASSERT_TRUE(store && store->seedDemo());
    zmr::AppServer server(store, standInProviders().settings());
    const std::string firstGrant = zmr::VoxlyWebServer::freshToken(), lastGrant = zmr::VoxlyWebServer::freshToken();
    constexpr long long kNew = -1; // a new account, kept as `made`
    long long made = 0;
    struct Row {
        const char* name;
        std::optional<long long> binder; // else a sign-in
        const char* kind;
        std::string token;
        long long code;
        long long auth; // with code 0
        const char* error = "";
        std::function<void(long long made)> before = nullptr;
    } rows[] = {
        {"demo binds Voxly", 10001, "voxly", firstGrant, 0, 10001},
        {"another grant signs demo in", std::nullopt, "voxly", zmr::VoxlyWebServer::freshToken(), 0, 10001},
        {"and another", std::nullopt, "voxly", lastGrant, 0, 10001},
        {"the ZZ login page's token makes the ZZ person's account", std::nullopt, "zz", zmr::ZZServer::tokenFor(kApp), 0, kNew},
        {"the ZZ app's token is that person's", std::nullopt, "zz", zmr::ZZServer::appTokenFor(kApp), 0, kNew},
        {"and ZZ Browser's", std::nullopt, "zz", zmr::ZZServer::browserTokenFor(kApp), 0, kNew},
        {"the account binds its own person again", kNew, "zz", zmr::ZZServer::tokenFor(kApp), 0, kNew},
        {"demo cannot bind the ZZ person another account holds once it has a nickname", 10001, "zz",
         zmr::ZZServer::appTokenFor(kApp), 15367, 0, "该ZZ账号已绑定其他账户",
         [&](long long account) {
             zmr::AppUser named;
             ASSERT_EQ(store->updateProfile(account, {"ZZ老朋友", 0, "", "", "", ""}, named), zmr::AppStore::Outcome::Ok);
         }},
        {"anqi cannot bind demo's Voxly person", 10002, "voxly", zmr::VoxlyWebServer::freshToken(), 15367, 0,
         "该Voxly账号已绑定其他账户"},
        {"a Voxly token no one issued", std::nullopt, "voxly", "2.00made-up", 15362, 0, "登录凭证验证失败，请重新登录"},
        {"a ZZ token no one issued", std::nullopt, "zz", "zz-made-up", 15362, 0, "登录凭证验证失败，请重新登录"},
        {"no token", std::nullopt, "zz", "", 15362, 0, "登录凭证验证失败，请重新登录"},
        {"a token too long to be one", std::nullopt, "voxly", std::string(5000, 'v'), 15362, 0, "登录凭证验证失败，请重新登录"},
        {"a binding of a token no one issued", 10002, "zz", "ZZX" + kApp, 15362, 0, "登录凭证验证失败，请重新登录"},
        {"a ZZ token issued to another app", std::nullopt, "zz", zmr::ZZServer::tokenFor("777"), 15362, 0, "登录凭证验证失败，请重新登录"},
        {"a binding of another app's ZZ token", 10002, "zz", zmr::ZZServer::appTokenFor("777"), 15362, 0,
         "登录凭证验证失败，请重新登录"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<long long> binder = row.binder == kNew ? std::optional(made) : row.binder;
        if (row.before)
            row.before(made);
        std::string answer = sendToken(server, *store, row.kind, row.token, binder);
        ASSERT_EQ(member(answer, "error-code"), std::to_string(row.code)) << answer;
        if (row.code != 0) {
            EXPECT_EQ(member(answer, "error"), "\"" + std::string(row.error) + "\"");
            continue;
        }
        long long auth = std::stoll(member(answer, "auth"));
        if (row.auth == kNew && made == 0)
            made = auth;
        EXPECT_EQ(auth, row.auth == kNew ? made : row.auth);
        EXPECT_NE(answer.find("{\"token\":\"" + row.token + "\"}"), std::string::npos) << "the last token is kept: " << answer;
        for (const char* key : {"\"uid\":", "\"nick\":", "\"account\":"})
            EXPECT_EQ(occurrences(answer, key), 1u) << key << " in " << answer;
    }
    ASSERT_GT(made, 10013);
    auto demo = store->user(10001);
    ASSERT_TRUE(demo);
    EXPECT_EQ(demo->voxlyToken, lastGrant);
    EXPECT_FALSE(demo->zzToken) << "a refused binding changes nothing";
    auto anqi = store->user(10002);
    ASSERT_TRUE(anqi);
    EXPECT_FALSE(anqi->voxlyToken);
    EXPECT_FALSE(anqi->zzToken);
    auto zz = store->user(made);
    ASSERT_TRUE(zz);
    EXPECT_EQ(zz->zzToken, zmr::ZZServer::tokenFor(kApp));
    EXPECT_FALSE(store->user(made + 1)) << "a refused sign-in makes nobody";
}

// An outside sign-in the person left unfinished (no nickname, nothing of
// their own) does not keep their identity from the account they bind it to:
// it moves there, the unfinished account goes with its sessions, and the
// next sign-in reaches the binder. An account that became anyone's keeps it.
TEST(OutsideSignIn, AnAccountNobodyFinishedGivesItsPersonUpToABinding)
{
    ASSERT_TRUE(standInProviders().isRunning());
    enum class Then { Moves, MovesAndKeepsTheOther, Holds };
    using Activity = std::function<void(zmr::AppStore&, long long account)>;
    struct Row {
        const char* name;
        const char* kind;
        Activity activity;
        Then then;
    } rows[] = {
        {"a ZZ sign-in withdrawn", "zz", nullptr, Then::Moves},
        {"a Voxly sign-in withdrawn", "voxly", nullptr, Then::Moves},
        {"one that also holds a Voxly person keeps that one", "zz",
         [](zmr::AppStore& store, long long account) { ASSERT_EQ(store.bindExternalPerson(account, "voxly", "5800000077", "vx-77"), zmr::AppStore::BindOutcome::Ok); },
         Then::MovesAndKeepsTheOther},
        {"a nickname", "zz",
         [](zmr::AppStore& store, long long account) {
             zmr::AppUser named;
             ASSERT_EQ(store.updateProfile(account, {"新来的小林", 0, "", "", "", ""}, named), zmr::AppStore::Outcome::Ok);
         },
         Then::Holds},
        {"a portrait", "voxly", [](zmr::AppStore& store, long long account) { ASSERT_TRUE(store.setUserLook(account, "/images/me.png", 0, 0)); },
         Then::Holds},
        {"a post", "voxly", [](zmr::AppStore& store, long long account) { ASSERT_TRUE(store.addPost({.uid = account, .body = "第一单"}, 0)); },
         Then::Holds},
        {"a comment", "zz", [](zmr::AppStore& store, long long account) { ASSERT_TRUE(store.addComment(account, 1, 0, "好")); }, Then::Holds},
        {"a like", "voxly", [](zmr::AppStore& store, long long account) { ASSERT_TRUE(store.setLike(account, 1, true)); }, Then::Holds},
        {"a follow", "zz", [](zmr::AppStore& store, long long account) { ASSERT_TRUE(store.setFollowing(account, 10001, true)); }, Then::Holds},
        {"a follower", "voxly", [](zmr::AppStore& store, long long account) { ASSERT_TRUE(store.setFollowing(10002, account, true)); },
         Then::Holds},
        {"a ledger entry", "zz", [](zmr::AppStore& store, long long account) { ASSERT_TRUE(store.addBook({.uid = account, .title = "早饭"})); },
         Then::Holds},
        {"points spent", "voxly",
         [](zmr::AppStore& store, long long account) {
             auto prize = store.addPrize({0, "杯子", "", 10, 5, 5, 0, 4102444800, ""});
             ASSERT_TRUE(prize && store.addPoints(account, 10));
             long long balance = -1;
             ASSERT_EQ(store.exchangePrize(account, *prize, "家", 1, balance), zmr::AppStore::PrizeOutcome::Ok);
             ASSERT_EQ(balance, 0);
         },
         Then::Holds},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto store = openStore();
        ASSERT_TRUE(store && store->seedDemo());
        zmr::AppServer server(store, standInProviders().settings());
        auto token = [&] { return std::string(row.kind) == "zz" ? zmr::ZZServer::appTokenFor(kApp) : zmr::VoxlyWebServer::freshToken(); };
        std::string first = sendToken(server, *store, row.kind, token());
        ASSERT_EQ(member(first, "error-code"), "0") << first;
        long long account = std::stoll(member(first, "auth"));
        std::string session = member(first, "auth-token");
        ASSERT_GT(account, 10013);
        if (row.activity)
            row.activity(*store, account);
        std::string bound = sendToken(server, *store, row.kind, token(), 10001);
        std::string again = sendToken(server, *store, row.kind, token());
        if (row.then == Then::Holds) {
            EXPECT_EQ(member(bound, "error-code"), "15367") << bound;
            EXPECT_EQ(member(again, "auth"), std::to_string(account));
            continue;
        }
        EXPECT_EQ(member(bound, "error-code"), "0") << bound;
        EXPECT_EQ(member(again, "auth"), "10001") << again;
        auto left = store->user(account);
        if (row.then == Then::Moves) {
            EXPECT_FALSE(left) << "retired";
            EXPECT_FALSE(store->tokenOwner(session.substr(1, session.size() - 2))) << "its session ends";
        } else {
            ASSERT_TRUE(left);
            EXPECT_FALSE(left->zzToken);
            EXPECT_EQ(left->voxlyToken, "vx-77");
        }
    }
}

// Whatever stands between the server and its answer, the token is refused
// as unknown (no provider at all says so), and nobody is made or changed.
TEST(OutsideSignIn, WithoutAUsableAnswerNothingIsMadeOrChanged)
{
    ASSERT_TRUE(standInProviders().isRunning());
    std::string stopped;
    {
        zmr::FaultServer gone;
        stopped = gone.url("");
    }
    zmr::FaultServer faulty;
    ASSERT_TRUE(faulty.isRunning());
    std::string otherCA = (std::filesystem::temp_directory_path() / ("zmr-zz-ca-" + std::to_string(getpid()) + ".pem")).string();
    ASSERT_TRUE(standInProviders().zz.writeCA(otherCA));
    struct Row {
        const char* name;
        std::string voxly; // the Voxly web servers' address
        std::function<void()> fault;
        long long code;
        const char* error;
        std::string caFile = standInProviders().caFile;
    } rows[] = {
        {"no Voxly server given", "", nullptr, 15368, "服务器未接入Voxly，无法用Voxly登录或绑定"},
        {"nothing listens", stopped, nullptr, 15362, "登录凭证验证失败，请重新登录"},
        {"a server that never answers", faulty.url(""), [&] { faulty.setFault(zmr::FaultServer::Fault::Silent); }, 15362,
         "登录凭证验证失败，请重新登录"},
        {"an answer cut short", faulty.url(""), [&] { faulty.setFault(zmr::FaultServer::Fault::CutAnswer); }, 15362,
         "登录凭证验证失败，请重新登录"},
        {"an endless answer", faulty.url(""), [&] { faulty.setFault(zmr::FaultServer::Fault::Oversized); }, 15362,
         "登录凭证验证失败，请重新登录"},
        {"a server failure", faulty.url(""), [&] { faulty.setFault(zmr::FaultServer::Fault::None), faulty.setReply(500, "{}"); },
         15362, "登录凭证验证失败，请重新登录"},
        {"a page, not an answer", faulty.url(""), [&] { faulty.setReply(200, "<html>uid</html>"); }, 15362,
         "登录凭证验证失败，请重新登录"},
        {"an answer without the uid", faulty.url(""), [&] { faulty.setReply(200, R"({"uid":{"id":1},"scope":""})"); }, 15362,
         "登录凭证验证失败，请重新登录"},
        {"a server the CA does not vouch for", standInProviders().voxly.origin(), nullptr, 15362, "登录凭证验证失败，请重新登录",
         otherCA},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto store = openStore();
        zmr::AppUser demo;
        ASSERT_EQ(store->addUser("demo", "demo-password", "演示用户", demo), zmr::AppStore::Outcome::Ok);
        if (row.fault)
            row.fault();
        zmr::AppServer server(store, {"", row.voxly, row.caFile, 1, 1});
        const std::string token = zmr::VoxlyWebServer::freshToken();
        for (std::optional<long long> binder : {std::optional<long long>(), std::optional(demo.uid)}) {
            std::string answer = sendToken(server, *store, "voxly", token, binder);
            EXPECT_EQ(member(answer, "error-code"), std::to_string(row.code)) << answer;
            EXPECT_EQ(member(answer, "error"), "\"" + std::string(row.error) + "\"");
        }
        EXPECT_FALSE(store->user(demo.uid + 1)) << "nobody made";
        EXPECT_FALSE(store->user(demo.uid)->voxlyToken) << "nothing bound";
    }
    std::filesystem::remove(otherCA);
}

// As many sign-ins as the server has workers wait on a provider that accepts
// and never answers: everybody else is answered as promptly as ever, the
// lookups past their bound are refused at once, and a stop ends the rest.
TEST(OutsideSignIn, LookupsWaitingOnAHungProviderStallNobodyElse)
{
    using Clock = std::chrono::steady_clock;
    auto waitFor = [](const std::function<bool()>& condition) {
        for (auto deadline = Clock::now() + std::chrono::seconds(30); !condition() && Clock::now() < deadline;)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return condition();
    };
    zmr::FaultServer silent(zmr::FaultServer::Fault::Silent);
    ASSERT_TRUE(silent.isRunning());
    auto store = openStore();
    ASSERT_TRUE(store && store->seedDemo());
    std::mutex mutex; // guards answers
    std::vector<std::pair<std::string, Clock::duration>> answers;
    struct Joined {
        std::vector<std::thread> threads;
        ~Joined()
        {
            for (std::thread& thread : threads)
                thread.join();
        }
    } senders; // ended by the server's stop, which comes first
    // Far longer than the test takes, so that no lookup ends on its own.
    zmr::AppProviderSettings settings{"", silent.url(""), "", 3, 30};
    zmr::AppServer server(store, settings);
    ASSERT_TRUE(server.start(0));
    auto signIn = [&] {
        senders.threads.emplace_back([&] {
            httplib::Client client("127.0.0.1", server.port());
            client.set_read_timeout(60, 0);
            auto sent = Clock::now();
            auto answer = client.Post("/api", httplib::Params{{"config", "config_zmr"}, {"taskType", "ZMRVoxlyLoginTask"},
                                                             {"zmr-token", zmr::VoxlyWebServer::freshToken()}});
            std::lock_guard lock(mutex);
            answers.emplace_back(answer ? answer->body : "(no answer)", Clock::now() - sent);
        });
    };
    // As many as the bound lets wait, as many as the workers; one at a time,
    // as a burst of connections could outrun the server's accepting them.
    const std::string lookup = "/oauth2/get_token_info";
    for (int i = 1; i <= settings.maxLookups; ++i) {
        signIn();
        ASSERT_TRUE(waitFor([&] { return silent.count(lookup) == static_cast<std::size_t>(i); })) << i;
    }

    httplib::Client other("127.0.0.1", server.port());
    other.set_read_timeout(60, 0);
    std::pair<const char*, httplib::Params> requests[] = {
        {"a password sign-in", {{"config", "config_zmr"}, {"taskType", "ZMRLoginTask"}, {"auth-account", "demo"}, {"auth-password", "demo-password"}}},
        {"a feed", {{"config", "config_zmr"}, {"taskType", "ZMRFeedsTask"}}},
    };
    for (const auto& [name, params] : requests) {
        SCOPED_TRACE(name);
        auto sent = Clock::now();
        auto answer = other.Post("/api", params);
        auto took = Clock::now() - sent;
        ASSERT_TRUE(answer);
        EXPECT_EQ(member(answer->body, "error-code"), "0") << answer->body;
        EXPECT_LT(took, std::chrono::seconds(1)) << "it waited for the lookups";
    }

    // One more is refused at once, not asked about; the others still wait.
    signIn();
    EXPECT_TRUE(waitFor([&] { std::lock_guard lock(mutex); return !answers.empty(); }));
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(member(answers[0].first, "error-code"), "15362") << answers[0].first;
        EXPECT_LT(answers[0].second, std::chrono::seconds(1)) << "refused only after waiting";
    }
    EXPECT_EQ(silent.count(lookup), static_cast<std::size_t>(settings.maxLookups));
    auto stopping = Clock::now();
    server.stop();
    EXPECT_LT(Clock::now() - stopping, std::chrono::seconds(1)) << "the stop waited for the lookups";
}

// A provider that takes the connection and never answers the TLS handshake
// holds a lookup inside the HTTP client's connect, where the client's own
// stop cannot reach it; the server's stop ends it all the same.
TEST(OutsideSignIn, AStopEndsALookupWaitingOnAHandshake)
{
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    // Far longer than the test takes: only the stop can end the lookup.
    zmr::AppProviders providers({"", "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)), "", 30, 30});
    std::chrono::steady_clock::time_point stopped;
    std::thread lookup([&] {
        EXPECT_EQ(providers.personFor("voxly", "2.00waiting").outcome, zmr::AppProviders::Lookup::Outcome::Unreachable);
        EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(5)) << "the stop waited for the handshake";
    });
    int held = ::accept(listener, nullptr, nullptr); // the lookup is in its handshake now
    EXPECT_GE(held, 0);
    stopped = std::chrono::steady_clock::now();
    providers.stop();
    lookup.join();
    ::close(held);
    ::close(listener);
}

// A file of the layout before persons were kept: each outside account there
// holds a token. The person behind that very token takes it over, and from
// then on comes back to it by any grant or road; the file is kept. A person
// no account holds yet is first looked for among the old tokens, so that
// the first token by another road finds the old account too; an old token
// the provider no longer knows leaves a new account, which the owner's
// binding then takes over.
TEST(OutsideSignIn, AnOlderFilesAccountsAreTheirPeoplesOnceTheirTokenComesBack)
{
    ASSERT_TRUE(standInProviders().isRunning());
    std::string path = (std::filesystem::temp_directory_path() / ("zmr-tokens-" + std::to_string(getpid()) + ".db")).string();
    const std::string oldVoxly = zmr::VoxlyWebServer::freshToken();
    constexpr long long kNew = -1; // a new account
    struct Step {
        const char* kind;
        std::string token;
        long long auth;
        std::optional<long long> binder = std::nullopt; // else a sign-in
    };
    struct File {
        const char* name;
        std::string users; // values of (uid, account, nick, zz, voxly)
        std::vector<Step> steps;
    } files[] = {
        {"outside accounts come back by their tokens",
         "(10020, 'zz_1a2b', '老朋友', '" + zmr::ZZServer::tokenFor(kApp) + "', NULL), (10021, 'voxly_3c4d', '老邻居', NULL, '" + oldVoxly + "')",
         {{"zz", zmr::ZZServer::tokenFor(kApp), 10020},
          {"zz", zmr::ZZServer::appTokenFor(kApp), 10020},
          {"voxly", oldVoxly, 10021},
          {"voxly", zmr::VoxlyWebServer::freshToken(), 10021}}},
        {"demo bound ZZ and Voxly: another road first",
         "(10001, 'demo', '演示用户', '" + zmr::ZZServer::tokenFor(kApp) + "', '" + zmr::VoxlyWebServer::freshToken() + "')",
         {{"zz", zmr::ZZServer::appTokenFor(kApp), 10001},
          {"voxly", zmr::VoxlyWebServer::freshToken(), 10001},
          {"zz", zmr::ZZServer::browserTokenFor(kApp), 10001}}},
        {"demo's Voxly token the provider no longer knows", "(10001, 'demo', '演示用户', NULL, '2.00expired')",
         {{"voxly", zmr::VoxlyWebServer::freshToken(), kNew},
          {"voxly", zmr::VoxlyWebServer::freshToken(), 10001, 10001},
          {"voxly", zmr::VoxlyWebServer::freshToken(), 10001}}},
    };
    for (const File& file : files) {
        SCOPED_TRACE(file.name);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        std::string sql = "CREATE TABLE users (uid INTEGER PRIMARY KEY AUTOINCREMENT, account TEXT UNIQUE, salt TEXT,"
                          " password TEXT, nick TEXT UNIQUE, voxly TEXT UNIQUE, zz TEXT UNIQUE, logo TEXT NOT NULL DEFAULT '',"
                          " latitude REAL NOT NULL DEFAULT 0, longitude REAL NOT NULL DEFAULT 0, points INTEGER NOT NULL DEFAULT 0,"
                          " age INTEGER NOT NULL DEFAULT 0, constellation TEXT NOT NULL DEFAULT '', job TEXT NOT NULL DEFAULT '',"
                          " city TEXT NOT NULL DEFAULT '');"
                          "INSERT INTO users (uid, account, nick, zz, voxly) VALUES " + file.users + ";"
                          "PRAGMA user_version = 2;";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        {
            auto store = openStore(path);
            ASSERT_TRUE(store);
            zmr::AppServer server(store, standInProviders().settings());
            for (const Step& step : file.steps) {
                SCOPED_TRACE(step.token);
                std::string answer = sendToken(server, *store, step.kind, step.token, step.binder);
                ASSERT_EQ(member(answer, "error-code"), "0") << answer;
                if (step.auth == kNew)
                    EXPECT_GT(std::stoll(member(answer, "auth")), 10001) << answer;
                else
                    EXPECT_EQ(member(answer, "auth"), std::to_string(step.auth)) << answer;
            }
            for (auto [uid, nick] : {std::pair(10020, "老朋友"), std::pair(10021, "老邻居"), std::pair(10001, "演示用户")}) {
                if (auto user = store->user(uid))
                    EXPECT_EQ(user->nick, nick);
            }
        }
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(path + suffix);
    }
}

// The local servers as programs: once they say they listen, a SIGTERM at
// once ends them, however early it comes and whatever their answers wait on.

#include "tools/testserver/FaultServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Starts `program` on a free port with `options`, waits for its first line
// on standard output, runs `beforeStop` with the port it listens on, sends
// SIGTERM and waits up to `limit` for it to end; false when it did not (it
// is then killed).
bool stopsWithin(const char* program, std::chrono::milliseconds limit, const std::vector<std::string>& options = {},
                 const std::function<void(int port)>& beforeStop = nullptr)
{
    int out[2];
    if (pipe(out) != 0)
        return false;
    std::vector<std::string> arguments{program, "--port", "0"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execv(program, argv.data());
        _exit(127);
    }
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        return false;
    }
    std::string said;
    pollfd fd{out[0], POLLIN, 0};
    while (said.find('\n') == std::string::npos && poll(&fd, 1, 30000) > 0) {
        char buffer[256];
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        said.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    const std::string banner = "listening on http://127.0.0.1:";
    std::size_t at = said.find(banner);
    EXPECT_NE(at, std::string::npos) << program << ": " << said;
    if (beforeStop && at != std::string::npos)
        beforeStop(std::atoi(said.c_str() + at + banner.size()));
    auto sent = Clock::now();
    kill(pid, SIGTERM);
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() - sent < limit)
        usleep(1000);
    if (ended == pid) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << program << " ended with status " << status;
        return true;
    }
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return false;
}

}

TEST(ServerStop, AStopRightAfterTheBannerEndsTheServer)
{
    // A lost stop serves for good; a sanitized exit on a loaded machine
    // takes a fraction of a second, so the limit is far from both.
    for (const char* program : {APPSERVER_PATH, ANALYTICSSERVER_PATH}) {
        for (int run = 0; run < 20; ++run)
            ASSERT_TRUE(stopsWithin(program, std::chrono::seconds(10))) << program << " ran on after a stop (run " << run + 1 << ")";
    }
}

TEST(ServerStop, AStopEndsTheApplicationServerWhateverLookupsWait)
{
    zmr::FaultServer silent(zmr::FaultServer::Fault::Silent);
    ASSERT_TRUE(silent.isRunning());
    std::vector<std::thread> signIns;
    // Several sign-ins wait on a provider that never answers, each for far
    // longer than the limit. A stop takes well under a second; the limit
    // leaves room for a sanitized build on busy cores, and a stop that waits
    // out the lookups' five-second read still fails it by far.
    bool stopped = stopsWithin(APPSERVER_PATH, std::chrono::seconds(2), {"--voxly-server", silent.url("")}, [&](int port) {
        for (int i = 0; i < 3; ++i) {
            signIns.emplace_back([port, i] {
                httplib::Client client("127.0.0.1", port);
                client.set_read_timeout(60, 0);
                client.Post("/api", httplib::Params{{"config", "config_zmr"}, {"taskType", "ZMRVoxlyLoginTask"},
                                                   {"zmr-token", "2.00waiting" + std::to_string(i)}});
            });
        }
        for (auto deadline = Clock::now() + std::chrono::seconds(30); silent.count("/oauth2/get_token_info") < 3 && Clock::now() < deadline;)
            usleep(1000);
        EXPECT_EQ(silent.count("/oauth2/get_token_info"), 3u);
    });
    for (std::thread& signIn : signIns)
        signIn.join();
    EXPECT_TRUE(stopped) << "the stop waited for the lookups";
}

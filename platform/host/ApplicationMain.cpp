/*
 * Parses the command line, builds the delegate through the caller's factory, and launches and runs
 * the shared application. Host flags are taken out first, then --url, then the launch options;
 * only what remains reaches the factory. The program then starts receiving URLs from other
 * applications, and a scope guard stops that on every later return. A headless run advances frames
 * until start-up settles, replays the input steps with a settle wait after each, and may write a
 * PNG. A desktop run opens the URL after launch and blocks in the window's run.
 */
#include "platform/host/ApplicationMain.h"

#include "platform/foundation/AppRegistry.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Collections.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/URLInbox.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/host/DesktopHost.h"
#include "platform/host/HeadlessHost.h"
#include "platform/host/HostRunner.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Screen.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace pf {

namespace {

// One frame at 60 Hz of animation time, played on each pass of the settle loop.
constexpr double kFrame = 1.0 / 60;
// Start-up work gets this much animation time before the first look.
constexpr double kFirstLook = 0.5;
// Real seconds that each headless settle wait may take.
constexpr double kShotTimeout = 10;

// Appended after the executable path in the command registered for other applications; empty
// unless setRelaunchArguments ran first.
std::vector<std::string> g_relaunchArguments;

// Removes every `flag` and its value and answers the last value, e.g.
// {"a","--url","x","--url","y"} leaves {"a"} and answers "y". A trailing flag sets `missing`,
// which is never cleared, so one flag can be shared across calls.
std::optional<std::string> takeURL(std::vector<std::string>& arguments, bool& missing, const char* flag = "--url")
{
    std::optional<std::string> url;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] != flag) {
            rest.push_back(arguments[i]);
            continue;
        }
        if (i + 1 >= arguments.size()) {
            missing = true;
            break;
        }
        url = arguments[++i];
    }
    arguments = std::move(rest);
    return url;
}

// Options of a launch by another application: "--open-url URL
// --source-application ID"; nil without them, nothing (after a message)
// when they make no sense.
std::optional<Value> takeLaunchOptions(std::vector<std::string>& arguments, const std::string& program)
{
    // Shared by both takes, so either flag without its value fails the whole check.
    bool missing = false;
    auto url = takeURL(arguments, missing, "--open-url");
    auto source = takeURL(arguments, missing, "--source-application");
    // Another program chose these: the same checks as for its socket messages.
    if (missing || (url && (url->size() > URLInbox::kMaxURLLength || !URL::create(*url)))
        || (source && !source->empty() && !AppRegistry::isValidBundleIdentifier(*source))) {
        std::fprintf(stderr, "%s: --open-url needs a URL and --source-application a bundle identifier\n",
                     program.c_str());
        // ApplicationMain ends with status 2 on this.
        return std::nullopt;
    }
    // A lone --source-application is still checked but then dropped.
    if (!url)
        return Value();
    return Value(Dictionary::create({{LaunchOptionsURLKey, *url}, {LaunchOptionsSourceApplicationKey, source.value_or("")}}));
}

// Writes the registry entry and listens, when the bundle names the program.
void receiveURLs(Application& application)
{
    auto bundle = Bundle::main();
    std::error_code error;
    // Without the executable's path or a main bundle, nothing is registered and nothing is said.
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!bundle || error)
        return;
    std::vector<std::string> command{program.string()};
    command.insert(command.end(), g_relaunchArguments.begin(), g_relaunchArguments.end());
    auto self = InstalledApp::fromInfoDictionary(*bundle->infoDictionary(), std::move(command));
    // An Info.plist without a bundle identifier registers nothing.
    if (self.bundleIdentifier.empty())
        return;
    if (auto refused = application.startReceivingURLs(self))
        log("no URLs from other applications: %s", refused->description.c_str());
}

}

// receiveURLs runs after the delegate factory, so the factory is the place to call this.
void setRelaunchArguments(std::vector<std::string> arguments) { g_relaunchArguments = std::move(arguments); }

bool waitUntilSettled(HeadlessHost& host, ApplicationDelegate& delegate, double timeoutSeconds)
{
    // The deadline is wall-clock time, while `played` counts simulated frame time.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    double played = 0;
    for (;;) {
        host.advance(kFrame);
        played += kFrame;
        bool idle = RunLoop::main().runUntilIdle() == 0 && Animator::shared().isSettled();
        // At least kFirstLook / kFrame = 30 frames are played, even when everything is idle at
        // once.
        if (played >= kFirstLook && idle && delegate.applicationIsReady(Application::shared()))
            return true;
        if (std::chrono::steady_clock::now() >= deadline) {
            log("start-up did not settle within %.0f s", timeoutSeconds);
            return false;
        }
        // Answers from other threads arrive on the main loop meanwhile.
        RunLoop::main().runUntil([] { return false; }, Seconds(0.005));
    }
}

namespace {

// Why the command line's --url was not opened, or nothing when it was.
std::optional<std::string> refusalOfRootURL(ApplicationDelegate& delegate, const URL& url)
{
    // A screen is named by the path; opening an empty one could only clear
    // the root screen. Two slashes where three belong leave the path empty
    // and put its first step in the host.
    if (url.path().find_first_not_of('/') == std::string::npos) {
        // For example "app:" has neither a host nor a path.
        if (url.host().empty())
            return std::string("names no screen; the current screen stays");
        return "names no screen (\"" + url.host() + "\" reads as a host: a screen's path follows three slashes, as in "
             + url.scheme() + ":///PATH); the current screen stays";
    }
    // The delegate answers the reason for a refusal, or nothing once it opened the URL.
    return delegate.applicationOpenRootURL(Application::shared(), url);
}

// Opens the command line's --url; a refusal is said on one line (the
// reason tells what shows instead, and `consequence` what else follows) and
// the answer is false.
bool openRootURL(ApplicationDelegate& delegate, const URL& url, const std::string& program,
                 const char* consequence = nullptr)
{
    auto refused = refusalOfRootURL(delegate, url);
    if (refused)
        std::fprintf(stderr, "%s: --url %s: %s%s%s\n", program.c_str(), redactSecrets(url.absoluteString()).c_str(),
                     refused->c_str(), consequence ? "; " : "", consequence ? consequence : "");
    return !refused;
}

// "/usr/bin/app" gives "app"; a null path gives "".
std::string baseName(const char* path)
{
    std::string name = path ? path : "";
    auto slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

}

int ApplicationMain(int argc, char** argv, const ApplicationDelegateFactory& makeDelegate)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // Falls back to "zomaru" when argv[0] is absent or ends with a slash.
    std::string program = argc > 0 && !baseName(argv[0]).empty() ? baseName(argv[0]) : "zomaru";
    auto host = HostOptions::take(arguments);
    if (!host) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), host.error().description.c_str());
        // Status 2 is used for bad arguments and status 1 for failures while running.
        return 2;
    }
    host->program = program;
    bool urlMissing = false;
    auto urlText = takeURL(arguments, urlMissing);
    if (urlMissing) {
        std::fprintf(stderr, "%s: --url needs a URL\n", program.c_str());
        return 2;
    }
    std::optional<URL> url;
    // Assigns `url` inside the test, so a valid URL is kept for later.
    if (urlText && !(url = URL::create(*urlText))) {
        std::fprintf(stderr, "%s: --url %s: not a URL\n", program.c_str(), urlText->c_str());
        return 2;
    }
    auto launchOptions = takeLaunchOptions(arguments, program);
    if (!launchOptions)
        return 2;
    // The factory may remove further arguments of its own from this vector.
    auto delegate = makeDelegate(arguments);
    if (!delegate)
        return 2;
    Application& application = Application::shared();
    application.setDelegate(delegate);
    receiveURLs(application);
    // Its destructor runs on every return below, a failed launch included.
    struct StopReceiving {
        ~StopReceiving() { Application::shared().stopReceivingURLs(); }
    } stopReceiving;

    // Without a display the run falls back to headless: it ends after settling instead of showing
    // a window.
    if (host->headless || !hasDisplay()) {
        if (!host->headless)
            std::fprintf(stderr, "%s: no display (DISPLAY and WAYLAND_DISPLAY are unset): running without a window "
                                 "until start-up settled, then ending\n", program.c_str());
        HeadlessHost headless;
        if (!application.launch(*launchOptions))
            return 1;
        // A shot of a screen that was not asked for is no answer to --url.
        bool opened = !url || openRootURL(*delegate, *url, program, host->shotPath ? "no screenshot written" : nullptr);
        if (!opened && host->shotPath)
            return 1;
        bool settled = waitUntilSettled(headless, *delegate, kShotTimeout);
        // Each input step waits again; because of `&& settled`, one timed-out wait keeps the
        // result false.
        applyInputSteps(headless, host->steps, [&] { settled = waitUntilSettled(headless, *delegate, kShotTimeout) && settled; });
        if (!settled)
            std::fprintf(stderr, "%s: start-up did not settle within %.0f s (requests, animations or other work "
                                 "were still going on)%s\n", program.c_str(), kShotTimeout,
                         host->shotPath ? "; the shot shows the screen as it was then" : "");
        if (host->shotPath) {
            if (auto error = headless.writePng(*host->shotPath)) {
                std::fprintf(stderr, "%s: cannot write the screenshot: %s\n", program.c_str(), error->description.c_str());
                return 1;
            }
        }
        // A screenshot may already have been written even when the status is 1.
        return settled ? 0 : 1;
    }
    // If the window cannot be created, the program ends before the application launches.
    auto desktop = DesktopHost::create(Screen::main(), host->title);
    if (!desktop) {
        std::fprintf(stderr, "%s: no desktop window: %s\n", program.c_str(), desktop.error().description.c_str());
        return 1;
    }
    if (!application.launch(*launchOptions))
        return 1;
    // Here a refusal is only reported and the start screen stays.
    if (url)
        openRootURL(*delegate, *url, program);
    // Blocks until the window is closed.
    desktop.value()->run();
    return 0;
}

}

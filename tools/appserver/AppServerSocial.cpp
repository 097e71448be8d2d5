/*
 * Answers the signed-in social tasks (points, prize exchange, likes, comments, posts and profile
 * changes) from the AppStore, turning each store result into a SocialAnswer of code, message and
 * members. It also adds the picture upload and picture routes to the HTTP server. answerSocialTask
 * claims only its own task names and returns nothing for any other, so its caller can answer those
 * itself. An upload passes through two steps in order: the pre-routing handler swaps the multipart
 * type for plain bytes and passes the boundary on in a header, then the "/upload" route finds the
 * "uri" part, stores it, and answers its URL on the request's origin.
 */
#include "tools/appserver/AppServerSocial.h"

#include "tools/appserver/AppJson.h"
#include "tools/appserver/AppStore.h"
#include "tools/appserver/AppPictures.h"
#include "platform/foundation/Text.h"

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zmr {

namespace {

using Object = JsonObject;

// Points for each post, so that prizes can be earned.
constexpr long long kPublishAward = 100;

SocialAnswer failure(long long code, const char* message)
{
    return SocialAnswer{code, message, {}};
}

SocialAnswer success(std::vector<std::pair<std::string, std::string>> members = {})
{
    return SocialAnswer{0, "", std::move(members)};
}

// Answers shared by several tasks; 15362 is also what any of these tasks gets when the request
// carries no session.
const SocialAnswer kBadCredential = failure(15362, "登录凭证验证失败，请重新登录");
const SocialAnswer kServerError = failure(500, "服务器错误");
const SocialAnswer kBadRequest = failure(4, "请求参数错误");

// Wall-clock seconds since the epoch, used as the exchange time of a prize and as a new comment's
// "createTime".
long long secondsNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A missing or non-integer "zmr-productId" is 4 before the store is touched; exchangePrize fills
// `balance` only for its own use, and on Ok it is sent as decimal text under "coin-results".
SocialAnswer prize(AppStore& store, long long uid, const Form& form)
{
    auto productId = integerItem(form, "zmr-productId");
    if (!productId)
        return kBadRequest;
    long long balance = 0;
    switch (store.exchangePrize(uid, *productId, item(form, "zmr-body").value_or("{}"), secondsNow(), balance)) {
    case AppStore::PrizeOutcome::Ok: return success({{"coin-results", std::to_string(balance)}});
    case AppStore::PrizeOutcome::Unknown: return failure(13572, "奖品已下架");
    case AppStore::PrizeOutcome::SoldOut: return failure(13573, "奖品数量不足");
    case AppStore::PrizeOutcome::Ended: return failure(13574, "本期奖品已结束");
    case AppStore::PrizeOutcome::NotStarted: return failure(13575, "奖品兑换还未开始");
    case AppStore::PrizeOutcome::AlreadyExchanged: return failure(15366, "已兑换过此奖品");
    case AppStore::PrizeOutcome::NotEnoughPoints: return failure(14339, "积分不足");
    // Failed, and any outcome not listed above, falls through to the 500 answer.
    case AppStore::PrizeOutcome::Failed: break;
    }
    return kServerError;
}

// A number sent as a number or as decimal text ("%lf"); 0 otherwise.
double numberIn(const nlohmann::json& value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        char* end = nullptr;
        // For example "12.5" gives 12.5; "12px" gives 0 because `end` stops before the end; "inf"
        // parses but is not finite, so it also gives 0.
        double parsed = std::strtod(text.c_str(), &end);
        return !text.empty() && *end == '\0' && std::isfinite(parsed) ? parsed : 0;
    }
    return 0;
}

// The uploaded pictures of a post: a JSON array of {"uri", "width", "height"};
// nothing when it is not one.
std::optional<std::vector<AppPostImage>> postImages(const std::string& text)
{
    // Parsing with exceptions off yields a discarded value on bad JSON instead of throwing. A
    // single bad entry makes the whole list nothing, which publish answers with 4. A missing width
    // or height reads as null and becomes 0.
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array())
        return std::nullopt;
    std::vector<AppPostImage> images;
    for (const auto& entry : parsed) {
        if (!entry.is_object() || !entry.contains("uri") || !entry["uri"].is_string())
            return std::nullopt;
        images.push_back({entry["uri"].get<std::string>(), numberIn(entry.value("width", nlohmann::json())),
                          numberIn(entry.value("height", nlohmann::json()))});
    }
    return images;
}

// Texts joined by ",", empty parts left out.
std::vector<std::string> splitList(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The `<=` lets the piece after the last comma be taken. For example "a,,b," yields "a" and
    // "b", and "" yields nothing.
    while (start <= text.size()) {
        std::size_t end = std::min(text.find(',', start), text.size());
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Any malformed comment id or picture list is 4 before anything is stored. A post the store will
// not add is also 4; one it added but cannot read back is 500.
SocialAnswer publish(AppStore& store, long long uid, const Form& form, const std::string& origin)
{
    AppPost post;
    post.uid = uid;
    post.body = item(form, "zmr-body").value_or("");
    post.tags = splitList(item(form, "zmr-tags").value_or(""));
    for (const std::string& cid : splitList(item(form, "zmr-cids").value_or(""))) {
        char* end = nullptr;
        // errno is cleared so an out-of-range id (ERANGE) is told apart. A trailing non-digit, as
        // in "5x", leaves `end` short of the end and is refused.
        errno = 0;
        long long id = std::strtoll(cid.c_str(), &end, 10);
        if (errno != 0 || *end != '\0')
            return kBadRequest;
        post.cids.push_back(id);
    }
    auto images = postImages(item(form, "zmr-images").value_or("[]"));
    if (!images)
        return kBadRequest;
    post.images = std::move(*images);
    post.latitude = realItem(form, "zmr-latitude");
    post.longitude = realItem(form, "zmr-longitude");
    post.payMoney = realItem(form, "zmr-payMoney");
    post.expendMoney = realItem(form, "zmr-expendMoney");
    auto pid = store.addPost(post, kPublishAward);
    if (!pid)
        return kBadRequest;
    auto stored = store.postJson(*pid, uid, origin);
    if (!stored)
        return kServerError;
    Object result;
    result.integer("pid", *pid).integer("coin", kPublishAward);
    // "images" echoes the picture list exactly as the form sent it, not the parsed one; "[]" when
    // absent.
    std::string sentImages = item(form, "zmr-images").value_or("[]");
    result.add("images", sentImages).add("post", *stored);
    return success({{"publish-results", result.json()}});
}

// A nickname of only invisible characters gets its own answer before the width rule is applied.
// Missing fields go to the store as 0 or "". Only NickTaken has its own answer; every other failed
// outcome is 500.
SocialAnswer updateUser(AppStore& store, long long uid, const Form& form, const std::string& origin)
{
    AppStore::Profile profile;
    profile.nick = item(form, "zmr-nick").value_or("");
    if (!profile.nick.empty() && pf::isInvisibleText(profile.nick))
        return failure(kBlankNickCode, kBlankNickText);
    if (std::size_t width = nickWidth(profile.nick); width < 4 || width > 24)
        return failure(15364, "昵称应在4~24个字符,一个汉字占2个字符");
    profile.age = integerItem(form, "zmr-age").value_or(0);
    profile.logo = item(form, "zmr-logo").value_or("");
    profile.constellation = item(form, "zmr-constellation").value_or("");
    profile.job = item(form, "zmr-job").value_or("");
    profile.city = item(form, "zmr-city").value_or("");
    AppUser user;
    switch (store.updateProfile(uid, profile, user)) {
    case AppStore::Outcome::Ok: break;
    case AppStore::Outcome::NickTaken: return failure(15365, "昵称已存在，请尝试其他昵称");
    default: return kServerError;
    }
    // The account travels with the owner's own profile, as in a sign-in answer.
    auto json = store.userJson(uid, uid, origin, user.account);
    if (!json)
        return kServerError;
    return success({{"user-results", *json}});
}

}

// The session check comes before any form item is read, so a signed-out request is 15362 even when
// its form is malformed.
std::optional<SocialAnswer> answerSocialTask(AppStore& store, const std::string& taskType, const Form& form,
                                             std::optional<long long> sessionUid, const std::string& origin)
{
    static const char* const tasks[] = {"ZMRCoinTask", "ZMRPrizeBuyTask", "ZMRLikeTask", "ZMRUnLikeTask",
                                        "ZMRCommentTask", "ZMRPublishTask", "ZMRUpdateUserTask"};
    if (std::find(std::begin(tasks), std::end(tasks), taskType) == std::end(tasks))
        return std::nullopt;
    if (!sessionUid)
        return kBadCredential;
    long long uid = *sessionUid;
    if (taskType == "ZMRCoinTask")
        return success({{"coin-results", std::to_string(store.points(uid))}});
    if (taskType == "ZMRPrizeBuyTask")
        return prize(store, uid, form);
    if (taskType == "ZMRLikeTask" || taskType == "ZMRUnLikeTask") {
        auto pid = integerItem(form, "zmr-pid");
        if (!pid)
            return kBadRequest;
        // true for ZMRLikeTask and false for ZMRUnLikeTask; the answer carries the count the store
        // returns after the change.
        auto count = store.setLike(uid, *pid, taskType == "ZMRLikeTask");
        if (!count)
            return kServerError;
        return success({{"pid", std::to_string(*pid)}, {"likeCount", std::to_string(*count)}});
    }
    if (taskType == "ZMRCommentTask") {
        auto pid = integerItem(form, "zmr-pid");
        auto parent = integerItem(form, "zmr-cid");
        std::string body = item(form, "zmr-body").value_or("");
        // A comment needs a body and either a post or a parent comment.
        if (body.empty() || (!pid && !parent))
            return kBadRequest;
        // "zmr-pid" wins when both are sent. For example pid 7 with cid 3 calls addComment(uid, 7,
        // 0, body); cid 3 alone calls addComment(uid, 0, 3, body). The store returns the new cid
        // and the post it belongs to.
        auto made = store.addComment(uid, pid.value_or(0), pid ? 0 : *parent, body);
        if (!made)
            return kBadRequest;
        Object comment;
        comment.integer("cid", made->first).integer("pid", made->second).integer("uid", uid).text("body", body);
        comment.integer("createTime", secondsNow());
        return success({{"comment-results", comment.json()}});
    }
    if (taskType == "ZMRPublishTask")
        return publish(store, uid, form, origin);
    // The name check above leaves only ZMRUpdateUserTask to reach here.
    return updateUser(store, uid, form, origin);
}

namespace {

// Carries the multipart boundary from the pre-routing handler to the "/upload" route once the real
// Content-Type has been replaced.
constexpr const char* boundaryHeader = "X-Upload-Boundary";

// The content and content type of the "uri" part of a multipart body.
std::optional<std::pair<std::string, std::string>> uriPart(const std::string& body, const std::string& boundary)
{
    // Each part runs from "--boundary" to the next CRLF plus delimiter, with a blank line ending
    // its headers. The first part whose headers name "uri" wins. A closing "--boundary--", or any
    // part that is cut short, ends the search with nothing.
    if (boundary.empty())
        return std::nullopt;
    const std::string delimiter = "--" + boundary;
    std::size_t position = body.find(delimiter);
    while (position != std::string::npos) {
        std::size_t headStart = position + delimiter.size();
        if (body.compare(headStart, 2, "--") == 0)
            break;
        std::size_t headEnd = body.find("\r\n\r\n", headStart);
        if (headEnd == std::string::npos)
            break;
        std::size_t next = body.find("\r\n" + delimiter, headEnd + 4);
        if (next == std::string::npos)
            break;
        std::string head = body.substr(headStart, headEnd - headStart);
        if (head.find("name=\"uri\"") != std::string::npos) {
            std::string type = "application/octet-stream";
            std::size_t field = head.find("Content-Type: ");
            if (field != std::string::npos) {
                std::size_t end = head.find("\r\n", field);
                // 14 is the length of "Content-Type: ". For example, a part head with
                // "Content-Type: image/png" gives "image/png"; a head with no such field gives
                // application/octet-stream.
                type = head.substr(field + 14, end == std::string::npos ? std::string::npos : end - field - 14);
            }
            return std::make_pair(body.substr(headEnd + 4, next - headEnd - 4), type);
        }
        // Skipping the CRLF lands `position` on the next delimiter.
        position = next + 2;
    }
    return std::nullopt;
}

}

std::string requestOrigin(const httplib::Request& request, int port)
{
    std::string host = request.get_header_value("Host");
    // A Host the server could not have been reached at is not echoed into answers.
    bool plain = !host.empty() && host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:[]") ==
                                      std::string::npos;
    return "http://" + (plain ? host : "127.0.0.1:" + std::to_string(port));
}

// The port is read through a function when each upload is answered, so it reflects the port
// actually bound, including when 0 asked for a free one.
void addUploadRoutes(httplib::Server& server, std::shared_ptr<AppStore> store, std::function<int()> port)
{
    // The library's own multipart reader refuses a body whose closing
    // delimiter has no line break after it, which the application sends (the
    // break is optional); uploads are therefore read as plain bytes and
    // parsed here.
    server.set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
        if (request.path == "/upload" && request.is_multipart_form_data()) {
            // The handler is given a const request; the header map is changed in place so that the
            // route below sees the new headers.
            auto& headers = const_cast<httplib::Request&>(request).headers;
            std::string type = request.get_header_value("Content-Type");
            std::size_t at = type.find("boundary=");
            // The boundary is everything after "boundary=", with surrounding quotes removed.
            std::string boundary = at == std::string::npos ? "" : type.substr(at + 9);
            if (boundary.size() >= 2 && boundary.front() == '"' && boundary.back() == '"')
                boundary = boundary.substr(1, boundary.size() - 2);
            // The header map holds several values per name, so the old Content-Type must be erased
            // first or emplace would add a second one.
            headers.erase("Content-Type");
            headers.emplace("Content-Type", "application/octet-stream");
            headers.emplace(boundaryHeader, boundary);
        }
        // Unhandled lets normal routing go on to the "/upload" route.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.Post("/upload", [store, port](const httplib::Request& request, httplib::Response& response) {
        Object out;
        std::optional<std::string> name;
        // An empty "uri" part is treated like a missing one and answered with error 4.
        if (auto part = uriPart(request.body, request.get_header_value(boundaryHeader)); part && !part->first.empty())
            name = store->addImage(part->first, part->second);
        if (name) {
            out.integer("error-code", 0);
            out.text("uri", requestOrigin(request, port()) + "/images/" + *name);
        } else {
            out.integer("error-code", 4).text("error", "图片为空");
        }
        response.set_content(out.json(), "application/json; charset=utf-8");
    });
    // The pattern allows only 1 to 64 letters, digits, "_" or "-" with an optional 3–4-letter
    // lowercase extension, so a name with a slash or dots never reaches the store.
    server.Get(R"(/images/([A-Za-z0-9_-]{1,64}(\.[a-z]{3,4})?))", [store](const httplib::Request& request, httplib::Response& response) {
        auto image = store->image(request.matches[1].str());
        if (!image) {
            response.status = 404;
            return;
        }
        response.set_content(image->first, image->second.c_str());
    });
}

}

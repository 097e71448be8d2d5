// AppStore's lists and records of the world as the application's answers
// carry them: posts, comments, likers, people and prizes.

#include "tools/appserver/AppStore.h"

#include "tools/appserver/AppJson.h"
#include "tools/appserver/AppPictures.h"
#include "tools/appserver/AppSql.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zmr {

namespace {

using Object = JsonObject;

// The columns of a post, its author and its counts; parameters ?1 the viewer
// (0 for none) and ?2 the origin of picture URLs.
const std::string kPostColumns =
    "SELECT p.pid, p.uid, u.nick, u.logo, p.body, p.shopTitle, p.shopAddress, p.payMoney, p.expendMoney, p.cids, p.tags,"
    " p.createTime, p.latitude, p.longitude,"
    " (SELECT COUNT(*) FROM likes l WHERE l.pid = p.pid),"
    " (SELECT COUNT(*) FROM comments c WHERE c.pid = p.pid),"
    " EXISTS (SELECT 1 FROM likes l WHERE l.pid = p.pid AND l.uid = ?1),"
    " (SELECT json_group_array(json_object('uri', CASE WHEN substr(i.uri, 1, 1) = '/' THEN ?2 || i.uri ELSE i.uri END,"
    "  'width', i.width, 'height', i.height)) FROM (SELECT * FROM post_images WHERE pid = p.pid ORDER BY position) i), " +
    userTitleColumn("u") + " FROM posts p JOIN users u ON u.uid = p.uid";

// Builds the short author object that posts, comments, replies and likers all embed; the portrait
// path goes through pictureURL with the request's origin.
std::string brief(long long uid, const std::string& nick, const std::string& title, const std::string& logo,
                  const std::string& origin)
{
    Object user;
    user.integer("uid", uid).text("nick", nick).text("title", title).text("logo", pictureURL(origin, logo));
    return user.json();
}

// Column indexes follow kPostColumns: 14 and 15 are the like and comment counts, 16 whether viewer
// ?1 liked it, 17 the images array and 18 the author's title from userTitleColumn. A row must come
// from a query that starts with kPostColumns, or the indexes shift.
std::string postFromRow(SqlQuery& row, const std::string& origin)
{
    Object post;
    post.integer("pid", row.integer(0)).integer("uid", row.integer(1)).text("nick", row.text(2));
    post.text("logo", pictureURL(origin, row.text(3)));
    post.add("user", brief(row.integer(1), row.text(2), row.text(18), row.text(3), origin));
    post.text("body", row.text(4)).text("shopTitle", row.text(5)).text("shopAddress", row.text(6));
    post.add("payMoney", number(row.real(7))).add("expendMoney", number(row.real(8)));
    post.add("cids", row.text(9)).add("tags", row.text(10)); // JSON arrays as stored
    post.integer("createTime", row.integer(11)).add("latitude", number(row.real(12))).add("longitude", number(row.real(13)));
    post.integer("likedCount", row.integer(14)).integer("commentCount", row.integer(15));
    post.add("liked", row.integer(16) ? "true" : "false");
    // The array the query built with json_group_array; picture paths starting with '/' already
    // carry the origin from ?2. A post without pictures gives "[]".
    post.add("images", row.text(17));
    return post.json();
}

// Squared distance in degrees of latitude, near enough for ordering a city.
std::string nearOrder(const char* table)
{
    // Orders by dLat² + (dLon·scale)² against the centre ?4/?5, with ?6 the longitude scale. At
    // latitude 60 the scale is 0.5, so a degree of longitude weighs as half a degree of latitude.
    // It only orders rows and filters nothing out.
    return std::string(" ORDER BY ((") + table + ".latitude - ?4) * (" + table + ".latitude - ?4) + ((" + table +
           ".longitude - ?5) * ?6) * ((" + table + ".longitude - ?5) * ?6))";
}

double longitudeScale(double latitude)
{
    // cos of the latitude in radians: 1 at the equator, 0.5 at 60 degrees, near 0 at the poles.
    return std::cos(latitude * std::numbers::pi / 180);
}

// How far "near" reaches.
constexpr double kNearMetres = 50000;

// A place on the globe other than the zero position a phone without a fix sends.
bool isPosition(double latitude, double longitude)
{
    // NaN or infinite values, values off the globe and exactly (0, 0) are all rejected.
    return std::isfinite(latitude) && std::isfinite(longitude) && std::fabs(latitude) <= 90 && std::fabs(longitude) <= 180 &&
           (latitude != 0 || longitude != 0);
}

// Haversine distance on a sphere of radius 6371 km. Clamping sqrt(a) to 1 keeps asin defined when
// rounding pushes it just above 1. Two points 0.1 degree of latitude apart give about 6371000 ×
// 0.001745 ≈ 11120 m.
double greatCircleMetres(double latitude1, double longitude1, double latitude2, double longitude2)
{
    constexpr double radians = std::numbers::pi / 180, earthRadius = 6371000;
    double dLatitude = (latitude2 - latitude1) * radians, dLongitude = (longitude2 - longitude1) * radians;
    double a = std::sin(dLatitude / 2) * std::sin(dLatitude / 2) +
               std::cos(latitude1 * radians) * std::cos(latitude2 * radians) * std::sin(dLongitude / 2) * std::sin(dLongitude / 2);
    return 2 * earthRadius * std::asin(std::min(1.0, std::sqrt(a)));
}

// Binds `a` to the first parameter and `b` to the second; a query that returns no row counts as 0.
long long countOf(sqlite3* db, const std::string& sql, long long a, long long b = 0)
{
    SqlQuery count(db, sql);
    count.bind(1, a).bind(2, b);
    return count.row() ? count.integer(0) : 0;
}

}

// likes_post serves the likers list and its count by post; follows_back serves lookups by followed
// user, as in fans, mutual and the Friends feed. It stops at the first failure.
bool AppStore::openWorld()
{
    const char* schema[] = {
        "CREATE INDEX IF NOT EXISTS likes_post ON likes (pid, createTime)",
        "CREATE INDEX IF NOT EXISTS follows_back ON follows (tuid, uid)",
    };
    for (const char* sql : schema) {
        if (!exec(sql))
            return false;
    }
    return true;
}

// The list query and the count query share `where` and one set of numbered parameters, so both use
// the same filter. ?7 is the category: 0 lets every post through, and any other value must appear
// in the post's stored cids array.
AppListPage AppStore::feed(const AppFeedQuery& query, std::optional<long long> viewer, long long offset, long long limit,
                           const std::string& origin)
{
    using Kind = AppFeedQuery::Kind;
    std::string where = " WHERE (?7 = 0 OR EXISTS (SELECT 1 FROM json_each(p.cids) WHERE value = ?7))";
    switch (query.kind) {
    case Kind::User: where += " AND p.uid = ?3"; break;
    case Kind::Follow: where += " AND p.uid IN (SELECT tuid FROM follows WHERE uid = ?1)"; break;
    // Friends are mutual follows: f says the viewer follows f.tuid, and b says f.tuid follows the
    // viewer back.
    case Kind::Friends:
        where += " AND p.uid IN (SELECT f.tuid FROM follows f JOIN follows b ON b.uid = f.tuid AND b.tuid = f.uid WHERE f.uid = ?1)";
        break;
    case Kind::Everyone:
    // Near adds no filter, so it lists everyone's posts, ordered by distance from the query
    // position.
    case Kind::Near: break;
    }
    // pid breaks ties in both orders, so posts with equal time or distance keep one order from
    // page to page.
    std::string order = query.kind == Kind::Near ? nearOrder("p") + ", p.pid DESC" : " ORDER BY p.createTime DESC, p.pid DESC";
    // The lock is held for both queries, so the page and its total come from the same state of the
    // database.
    std::lock_guard lock(m_mutex);
    AppListPage page;
    auto bindAll = [&](SqlQuery& q) {
        q.bind(1, viewer.value_or(0)).bind(2, origin).bind(3, query.uid).bind(4, query.latitude).bind(5, query.longitude);
        q.bind(6, longitudeScale(query.latitude)).bind(7, query.cid).bind(8, limit).bind(9, offset);
    };
    SqlQuery rows(m_db, std::string(kPostColumns) + where + order + " LIMIT ?8 OFFSET ?9");
    bindAll(rows);
    while (rows.row())
        page.items.push_back(postFromRow(rows, origin));
    SqlQuery total(m_db, "SELECT COUNT(*) FROM posts p" + where);
    bindAll(total);
    page.total = total.row() ? total.integer(0) : 0;
    return page;
}

std::optional<std::string> AppStore::postJson(long long pid, std::optional<long long> viewer, const std::string& origin)
{
    std::lock_guard lock(m_mutex);
    // kPostColumns already uses ?1 and ?2, so the post id goes into ?3.
    SqlQuery row(m_db, std::string(kPostColumns) + " WHERE p.pid = ?3");
    row.bind(1, viewer.value_or(0)).bind(2, origin).bind(3, pid);
    if (!row.row())
        return std::nullopt;
    return postFromRow(row, origin);
}

// With a pid it lists one post's comments oldest first. With pid 0 it lists comments on uid's
// posts and replies to uid's comments, newest first.
AppListPage AppStore::comments(long long pid, long long uid, long long offset, long long limit, const std::string& origin,
                               std::optional<long long> viewer)
{
    // Rows are collected under the lock, and their posts are looked up after it is released.
    // postJson takes m_mutex itself, and std::mutex is not recursive, so calling it inside the
    // block would deadlock.
    std::vector<std::pair<std::string, long long>> made; // JSON without its post, and the post id
    AppListPage page;
    {
        std::lock_guard lock(m_mutex);
        std::string where = pid ? " WHERE c.pid = ?1"
                                : " WHERE c.pid IN (SELECT pid FROM posts WHERE uid = ?2)"
                                  " OR c.parent IN (SELECT cid FROM comments WHERE uid = ?2)";
        std::string order = pid ? " ORDER BY c.cid" : " ORDER BY c.createTime DESC, c.cid DESC";
        SqlQuery rows(m_db, "SELECT c.cid, c.pid, c.body, c.createTime, u.uid, u.nick, u.logo, r.cid, ru.uid, ru.nick, ru.logo, " +
                                userTitleColumn("u") + ", " + userTitleColumn("ru") + " FROM comments c JOIN users u ON u.uid = c.uid LEFT JOIN comments r ON r.cid = c.parent"
                            " LEFT JOIN users ru ON ru.uid = r.uid" + where + order + " LIMIT ?3 OFFSET ?4");
        rows.bind(1, pid).bind(2, uid).bind(3, limit).bind(4, offset);
        while (rows.row()) {
            Object comment;
            comment.integer("cid", rows.integer(0)).integer("pid", rows.integer(1)).text("body", rows.text(2));
            comment.integer("createTime", rows.integer(3)).integer("uid", rows.integer(4)).text("nick", rows.text(5));
            comment.text("title", rows.text(11));
            comment.text("logo", pictureURL(origin, rows.text(6)));
            comment.add("user", brief(rows.integer(4), rows.text(5), rows.text(11), rows.text(6), origin));
            // The parent columns come from LEFT JOINs, so they are NULL for a top-level comment or
            // one whose parent row is gone; those get no "reply".
            if (!rows.isNull(7)) {
                Object reply;
                reply.integer("cid", rows.integer(7)).add("user", brief(rows.integer(8), rows.text(9), rows.text(12), rows.text(10), origin));
                comment.add("reply", reply.json());
            }
            made.emplace_back(comment.json(), rows.integer(1));
        }
        page.total = countOf(m_db, "SELECT COUNT(*) FROM comments c" + where, pid, uid);
    }
    for (auto& [json, post] : made) {
        // The post a comment belongs to, for the screens that open it.
        auto publish = postJson(post, viewer, origin);
        // Drops the object's closing brace to splice in the post. {"cid":5,...} becomes
        // {"cid":5,...,"publish":{...}}. A post that has since vanished gives "publish":null.
        page.items.push_back(json.substr(0, json.size() - 1) + ",\"publish\":" + publish.value_or("null") + "}");
    }
    return page;
}

// Newest like first, with uid breaking ties between likes of the same second.
AppListPage AppStore::likers(long long pid, long long offset, long long limit, const std::string& origin)
{
    std::lock_guard lock(m_mutex);
    AppListPage page;
    SqlQuery rows(m_db, "SELECT u.uid, u.nick, u.logo, " + userTitleColumn("u") + " FROM likes l JOIN users u ON u.uid = l.uid WHERE l.pid = ?"
                        " ORDER BY l.createTime DESC, l.uid LIMIT ? OFFSET ?");
    rows.bind(1, pid).bind(2, limit).bind(3, offset);
    while (rows.row())
        page.items.push_back(brief(rows.integer(0), rows.text(1), rows.text(3), rows.text(2), origin));
    page.total = countOf(m_db, "SELECT COUNT(*) FROM likes WHERE pid = ?", pid);
    return page;
}

// Works in two stages. SQL orders every other user with a known position by the rough distance,
// with no limit. Each row is then measured exactly, and only those within kNearMetres are kept.
// total is the number kept, and paging happens in memory.
AppListPage AppStore::nearUsers(double latitude, double longitude, std::optional<long long> viewer, long long offset,
                                long long limit, const std::string& origin)
{
    AppListPage page;
    if (!isPosition(latitude, longitude))
        return page; // nobody is near an unknown place
    std::vector<std::pair<long long, double>> near; // uid and metres, nearest first
    {
        std::lock_guard lock(m_mutex);
        // People who never told their position are not near anyone.
        SqlQuery rows(m_db, "SELECT u.uid, u.latitude, u.longitude FROM users u WHERE u.uid <> ?1 AND (u.latitude <> 0 OR"
                            " u.longitude <> 0)" + nearOrder("u") + ", u.uid");
        // Only ?1 and ?4 to ?6 are bound, matching the parameters nearOrder writes.
        rows.bind(1, viewer.value_or(0)).bind(4, latitude).bind(5, longitude).bind(6, longitudeScale(latitude));
        while (rows.row()) {
            double metres = greatCircleMetres(latitude, longitude, rows.real(1), rows.real(2));
            if (metres <= kNearMetres)
                near.emplace_back(rows.integer(0), metres);
        }
    }
    // The stable sort orders by exact metres, and rows at equal distance keep the SQL order.
    std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    page.total = static_cast<long long>(near.size());
    // userJson is called after the lock is released, for the same reason as in comments. A user
    // removed in between is skipped, so the page can be short while total stays the same.
    for (long long i = std::max(0LL, offset); i < page.total && i - offset < limit; ++i) {
        if (auto json = userJson(near[static_cast<std::size_t>(i)].first, viewer, origin))
            page.items.push_back(json->substr(0, json->size() - 1) + ",\"distance\":" +
                                 std::to_string(std::llround(near[static_cast<std::size_t>(i)].second)) + "}");
    }
    return page;
}

AppListPage AppStore::fans(long long uid, long long offset, long long limit, const std::string& origin)
{
    AppListPage page;
    std::vector<long long> followers;
    {
        std::lock_guard lock(m_mutex);
        // Higher rowids are the later follows, so the newest fan comes first.
        SqlQuery rows(m_db, "SELECT uid FROM follows WHERE tuid = ? ORDER BY rowid DESC LIMIT ? OFFSET ?");
        rows.bind(1, uid).bind(2, limit).bind(3, std::max(0LL, offset));
        while (rows.row())
            followers.push_back(rows.integer(0));
        page.total = countOf(m_db, "SELECT COUNT(*) FROM follows WHERE tuid = ?", uid);
    }
    for (long long follower : followers)
        if (auto json = userJson(follower, uid, origin))
            page.items.push_back(*json);
    return page;
}

bool AppStore::setPosition(long long uid, double latitude, double longitude)
{
    // The position is checked before the lock is taken. An unknown uid changes no row and returns
    // false.
    if (!isPosition(latitude, longitude))
        return false;
    std::lock_guard lock(m_mutex);
    SqlQuery update(m_db, "UPDATE users SET latitude = ?, longitude = ? WHERE uid = ?");
    return update.bind(1, latitude).bind(2, longitude).bind(3, uid).run() && sqlite3_changes(m_db) == 1;
}

std::optional<std::string> AppStore::userJson(long long uid, std::optional<long long> viewer, const std::string& origin,
                                              const std::optional<std::string>& account)
{
    std::lock_guard lock(m_mutex);
    SqlQuery row(m_db, "SELECT uid, nick, logo, latitude, longitude, age, constellation, job, city, points,"
                       " (SELECT COUNT(*) FROM follows WHERE tuid = u.uid), (SELECT COUNT(*) FROM follows WHERE uid = u.uid),"
                       " (SELECT COUNT(*) FROM posts WHERE uid = u.uid),"
                       " EXISTS (SELECT 1 FROM follows WHERE uid = ?2 AND tuid = u.uid),"
                       " EXISTS (SELECT 1 FROM follows WHERE uid = u.uid AND tuid = ?2), " +
                           userTitleColumn("u") + " FROM users u WHERE uid = ?1");
    // ?1 is the user shown and ?2 the viewer; 0 stands for no viewer in the follow tests.
    row.bind(1, uid).bind(2, viewer.value_or(0));
    if (!row.row())
        return std::nullopt;
    Object user;
    if (account)
        user.text("account", *account);
    user.integer("uid", row.integer(0));
    // An account made from an outside person without a nickname yet answers with JSON null rather
    // than an empty text.
    if (row.isNull(1))
        user.add("nick", "null");
    else
        user.text("nick", row.text(1));
    user.text("title", row.text(15));
    user.text("logo", pictureURL(origin, row.text(2)));
    user.add("latitude", number(row.real(3))).add("longitude", number(row.real(4))).integer("age", row.integer(5));
    user.text("constellation", row.text(6)).text("job", row.text(7)).text("city", row.text(8));
    // A viewer of nullopt never equals uid, so points appear only to the signed-in owner.
    if (viewer == uid)
        user.integer("integral", row.integer(9)); // a balance is the owner's business
    user.integer("fansCount", row.integer(10)).integer("followCount", row.integer(11)).integer("postCount", row.integer(12));
    // publishCount repeats postCount from the same column.
    user.integer("publishCount", row.integer(12));
    bool follows = row.integer(13) != 0, followedBack = row.integer(14) != 0;
    // mutual needs the viewer to follow the user and the user to follow the viewer back.
    user.add("isFollow", follows ? "true" : "false").add("mutual", follows && followedBack ? "true" : "false");
    return user.json();
}

namespace {

const char* const kPrizeColumns = "SELECT pid, title, body, price, count, publishCount, saleTime, endTime, picture FROM prizes";

// Every prize reports its single picture with a fixed 640×480 size. The price appears as both
// salePrice and integral, and pid also appears as productId.
std::string prizeFromRow(SqlQuery& row, const std::string& origin)
{
    std::string picture = pictureURL(origin, row.text(8));
    Object image;
    image.text("uri", picture).integer("width", 640).integer("height", 480);
    Object prize;
    prize.integer("pid", row.integer(0)).integer("productId", row.integer(0)).text("title", row.text(1)).text("body", row.text(2));
    prize.integer("salePrice", row.integer(3)).integer("integral", row.integer(3)).integer("count", row.integer(4));
    prize.integer("publishCount", row.integer(5)).integer("saleTime", row.integer(6)).integer("endTime", row.integer(7));
    prize.text("logo", picture).add("images", "[" + image.json() + "]");
    return prize.json();
}

}

AppListPage AppStore::prizes(std::optional<long long> productId, long long offset, long long limit, const std::string& origin)
{
    std::lock_guard lock(m_mutex);
    AppListPage page;
    // Without productId, ?3 stays unbound, SQLite reads it as NULL, and every prize matches. With
    // one, only that pid matches.
    const char* where = " WHERE ?3 IS NULL OR pid = ?3";
    SqlQuery rows(m_db, std::string(kPrizeColumns) + where + " ORDER BY pid LIMIT ?1 OFFSET ?2");
    rows.bind(1, limit).bind(2, offset);
    if (productId)
        rows.bind(3, *productId);
    while (rows.row())
        page.items.push_back(prizeFromRow(rows, origin));
    // The count binds only ?3, so it counts the same selection as the page, without its limit and
    // offset.
    SqlQuery total(m_db, std::string("SELECT COUNT(*) FROM prizes") + where);
    if (productId)
        total.bind(3, *productId);
    page.total = total.row() ? total.integer(0) : 0;
    return page;
}

std::optional<std::string> AppStore::prizeJson(long long pid, const std::string& origin)
{
    std::lock_guard lock(m_mutex);
    SqlQuery row(m_db, std::string(kPrizeColumns) + " WHERE pid = ?");
    row.bind(1, pid);
    // An unknown pid gives nothing.
    if (!row.row())
        return std::nullopt;
    return prizeFromRow(row, origin);
}

}

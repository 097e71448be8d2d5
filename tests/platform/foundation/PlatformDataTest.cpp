#include "platform/foundation/Collections.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/URL.h"

#include <gtest/gtest.h>

using namespace pf;

TEST(PropertyList, ReadsAConfigurationFileWithItsHeader)
{
    auto parsed = parsePropertyList(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>services</key><array><dict><key>class</key><string>KRHttpService</string>
    <key>maxThreadCount</key><integer>4</integer><key>disabled</key><false/></dict></array>
  <key>when</key><date>2014-01-02T03:04:05Z</date>
  <key>nick</key><string>中文 &amp; more</string>
</dict></plist>)");
    ASSERT_TRUE(parsed) << parsed.error().description;
    auto root = parsed->dictionary();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->keys(), (std::vector<std::string>{"services", "when", "nick"}));
    auto service = root->array("services")->at(0).dictionary();
    EXPECT_EQ(service->get("maxThreadCount").number()->type, NumberType::LongLong);
    EXPECT_EQ(service->get("disabled").number()->type, NumberType::Bool);
    EXPECT_EQ(root->get("when").date()->seconds, 1388631845);
    EXPECT_EQ(root->string("nick"), "中文 & more");
}

TEST(PropertyList, BadInputIsAnErrorNeverACrash)
{
    const char* bad[] = {
        "", "not xml", "<plist><dict><string>x</string></dict></plist>", "<plist><integer>x1</integer></plist>",
        "<plist><data>!!!</data></plist>", "<other/>",
        // An external entity is never fetched or expanded.
        "<!DOCTYPE plist [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><plist><string>&e;</string></plist>",
    };
    for (const char* text : bad) {
        auto parsed = parsePropertyList(text);
        if (parsed) {
            EXPECT_EQ(parsed->stringOr(), "") << text;
        }
    }
}

// Kinds and plain versions are read through the shell's platform keys.
TEST(DeviceProfile, ParsesLongVersionsAndScreens)
{
    auto custom = DeviceProfile::parse("iPhone5,7.0.3,320,568,2");
    ASSERT_TRUE(custom);
    EXPECT_DOUBLE_EQ(custom->systemVersionNumber(), 7.0);
    EXPECT_FALSE(DeviceProfile::parse("Watch,1"));
    EXPECT_FALSE(DeviceProfile::parse("iPhone5,7,0,0,0"));
}

TEST(Log, SecretsAreRedactedInEveryShape)
{
    struct Row {
        const char* in;
        const char* out;
    } rows[] = {
        {"auth-account=bo&auth-password=s3cret&x=1", "auth-account=bo&auth-password=***&x=1"},
        {R"({"auth-token": "abc\"def", "uid": 5})", R"({"auth-token": "***", "uid": 5})"},
        {"zmr-token = abc;\n", "zmr-token = ***;\n"},
        {"no secrets here", "no secrets here"},
        {"token", "token"},
        // Callback URLs inside bridge URLs: items behind escapes, once or twice.
        {"bridge://call?cb=zmr%3A%2F%2Fauth%3Faccess_token%3Dabc123%26retCode%3D0",
         "bridge://call?cb=zmr%3A%2F%2Fauth%3Faccess_token%3D***%26retCode%3D0"},
        {"x?u=a%253Ftoken%253Dq%2525w%2526retCode%253D1", "x?u=a%253Ftoken%253D***%2526retCode%253D1"},
        {"%7B%22accessToken%22%3A%22t%5C%22k%22%2C%22retCode%22%3A0%7D",
         "%7B%22accessToken%22%3A%22***%22%2C%22retCode%22%3A0%7D"},
        {R"({"url":"p?token=abc","retCode":0})", R"({"url":"p?token=***","retCode":0})"},
        {"appkey=k1&sign=s2&design=d3&retCode=0", "appkey=***&sign=***&design=d3&retCode=0"},
        {"token=%", "token=***"},
        {"access_token=tok%26en%3D1&uid=4", "access_token=***&uid=4"}, // escapes inside a plain value are its own
        {R"({"token":"a%22b","x":1})", R"({"token":"***","x":1})"},
        // JSON held in a JSON string, once and twice, escaped quotes inside kept in.
        {R"({"data":"{\"access_token\":\"S\"}"})", R"({"data":"{\"access_token\":\"***\"}"})"},
        {R"({"d":"{\"token\":\"a\\\"b\",\"u\":1}"})", R"({"d":"{\"token\":\"***\",\"u\":1}"})"},
        {R"({"a":"{\"b\":\"{\\\"token\\\":\\\"S\\\"}\"}"})",
         R"({"a":"{\"b\":\"{\\\"token\\\":\\\"***\\\"}\"}"})"},
        {R"({"access_token":["S","T"],"uid":1})", R"({"access_token":[***],"uid":1})"},
        {R"({"d":"{\"token\":[\"S]\"],\"u\":1}"})", R"({"d":"{\"token\":[***],\"u\":1}"})"},
        {"{'access_token': 'S', 'uid': 1}", "{'access_token': '***', 'uid': 1}"},
        {"{\"access_token\":\t\"S\"}", "{\"access_token\":\t\"***\"}"},
        {"Authorization: Bearer S\nHost: x", "Authorization: Bearer ***\nHost: x"},
        {"Authorization: S", "Authorization: ***"},
        {"user=bo&pwd=S&x=1", "user=bo&pwd=***&x=1"},
        {"Authorization: Basic S", "Authorization: Basic ***"},
        // Headers of several items, to the end of their line.
        {"Cookie: sid=S; theme=T\nHost: x", "Cookie: ***\nHost: x"},
        {"Set-Cookie: sid=S; Path=/; HttpOnly\r\nVary: x", "Set-Cookie: ***\r\nVary: x"},
        // The password of a URL, plain or inside another.
        {"GET https://bo:S@example.com/p?x=1 200", "GET https://bo:***@example.com/p?x=1 200"},
        {"cb=https%3A%2F%2Fbo%3AS%40h%2Fp&x=1", "cb=https%3A%2F%2Fbo%3A***%40h%2Fp&x=1"},
        {"see https://example.com:8080/a@b and mailto:bo@example.com",
         "see https://example.com:8080/a@b and mailto:bo@example.com"},
        // Short names count as whole keys only; "code" only as a form item.
        {"code=S&state=s&retCode=0&otp=S&pin=S&auth=S&ticket=S&passphrase=S&auth-account=bo",
         "code=***&state=s&retCode=0&otp=***&pin=***&auth=***&ticket=***&passphrase=***&auth-account=bo"},
        {"cb=x%3Fcode%3DS%26state%3D1", "cb=x%3Fcode%3D***%26state%3D1"},
        {R"({"pass":"S","auth":"S","code":0,"design":"d","pin":1234})",
         R"({"pass":"***","auth":"***","code":0,"design":"d","pin":***})"},
        {R"({"token":{"value":"S","at":[1,"}"]},"uid":1})", R"({"token":{***},"uid":1})"},
        {"<user>bo</user><password>S T</password><key>name</key><code>x</code>",
         "<user>bo</user><password>***</password><key>name</key><code>x</code>"},
        // Written for people: a full-width colon, the next line, several words.
        {"password\xEF\xBC\x9AS \xE5\xB7\xB2", "password\xEF\xBC\x9A*** \xE5\xB7\xB2"},
        {"password:\n  S\nuser: bo", "password:\n  ***\nuser: bo"},
        {"password = correct S battery ;\nuser = bo;", "password = *** ;\nuser = bo;"},
        // A bare token, told from prose by its look.
        {"sent Bearer S.x-y_z~+/= to h", "sent Bearer *** to h"},
        {"token 3f9a8b7c6d5e4f3a2b1c now", "token *** now"},
        {"token expired, token 3f9a8b7c6d5e4f3", "token expired, token 3f9a8b7c6d5e4f3"},
        // Session ids, signatures and credentials, however spelt.
        {R"({"sessionid":"S","session_id":"S","signature":"S","credentials":"S","uid":1})",
         R"({"sessionid":"***","session_id":"***","signature":"***","credentials":"***","uid":1})"},
        {"X-Signature: S\nHost: x", "X-Signature: ***\nHost: x"},
        // A flag's value is its next word; the name alone in prose is no flag.
        {"password expired; run --password S --user bo", "password expired; run --password *** --user bo"},
        {R"({"password" => "S", "code" => 0})", R"({"password" => "***", "code" => 0})"},
        // Parameters, quoted or not, belong to the value they are listed in.
        {"Authorization: Digest username=\"u\", response=\"S\"\nHost: x", "Authorization: Digest ***\nHost: x"},
        {"Cookie: sid=\"S;T\"; theme=T\nHost: x", "Cookie: ***\nHost: x"},
        // Names spelt with escapes read as what they decode to; a control character ends them.
        {R"({"tok\u0065n":"S","pass\u0077ord":"S","d":"{\"tok\\u0065n\":\"S\"}"})",
         R"({"tok\u0065n":"***","pass\u0077ord":"***","d":"{\"tok\\u0065n\":\"***\"}"})"},
        {"pass%77ord=S&password%00=S&x=1", "pass%77ord=***&password%00=***&x=1"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(redactSecrets(r.in), r.out) << r.in;
}

TEST(URL, ParsesAndResolvesReferences)
{
    auto base = URL::create("http://a.com:8080/b/c/d?q=1");
    ASSERT_TRUE(base);
    EXPECT_EQ(base->port(), 8080);
    EXPECT_EQ(base->query(), "q=1");
    struct Row {
        const char* ref;
        const char* resolved;
    } rows[] = {
        {"g", "http://a.com:8080/b/c/g"}, {"../g", "http://a.com:8080/b/g"},
        {"/g?x", "http://a.com:8080/g?x"}, {"//other/p", "http://other/p"},
        {"?y", "http://a.com:8080/b/c/d?y"}, {"nav:/home", "nav:/home"},
    };
    for (const Row& r : rows) {
        auto u = URL::create(r.ref, &*base);
        ASSERT_TRUE(u) << r.ref;
        EXPECT_EQ(u->absoluteString(), r.resolved) << r.ref;
    }
    EXPECT_FALSE(URL::create("has space"));
    EXPECT_FALSE(URL::create("bad%zz"));
    EXPECT_FALSE(URL::create("http://h:99999/"));
    EXPECT_EQ(URL::create("/home/de%20tail/")->pathComponents(), (std::vector<std::string>{"/", "home", "de tail"}));
    EXPECT_EQ(URL::create("home")->pathComponents(), (std::vector<std::string>{"home"}));
}

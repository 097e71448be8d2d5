#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

namespace pf {

namespace {

// How a secret's name is found in a key.
enum class Match {
    Within, // anywhere in the key: "auth-password", "appkey"
    Whole,  // the whole key only, as short names are parts of many words ("design", "retCode")
};

// Where a name introduces a value.
enum class Written {
    Anywhere,     // forms, queries, JSON, descriptions, headers, prose, <name>…</name>
    NotAsElement, // <key> names the items of a property list
    FormItemOnly, // "code=" is a one-time code; "code": 0 in an answer is its status
};

// A secret's name and how its value is written. Every shape of secret is
// read by the one rule in redactSecrets, driven by these rows.
struct SecretName {
    std::string_view name;
    Match match;
    Written written = Written::Anywhere;
    // The fewest token characters of a value that follows the name after
    // blanks alone ("Bearer x"), with no '=' or ':'; 0 for never.
    std::size_t bareLength = 0;
    // The value may start with a scheme word naming how, which stays.
    bool scheme = false;
    // The value is a list of items ("a=1; b=2"), ended by its line only.
    bool list = false;
};

constexpr SecretName kSecretNames[] = {
    {"password", Match::Within},
    {"passwd", Match::Within},
    {"passphrase", Match::Within},
    {"pwd", Match::Within},
    {"secret", Match::Within},
    {"ticket", Match::Within},
    {"credential", Match::Within},
    {"signature", Match::Within},
    {"sessionid", Match::Within},
    {"session_id", Match::Within},
    // "token expired" is prose; "token 3f9a…" is not.
    {"token", Match::Within, Written::Anywhere, 16},
    {"key", Match::Within, Written::NotAsElement},
    {"authorization", Match::Within, Written::Anywhere, 0, true},
    {"cookie", Match::Within, Written::Anywhere, 0, false, true},
    {"bearer", Match::Whole, Written::Anywhere, 1},
    {"sign", Match::Whole},
    {"pass", Match::Whole},
    {"auth", Match::Whole},
    {"otp", Match::Whole},
    {"pin", Match::Whole},
    {"code", Match::Whole, Written::FormItemOnly},
};

const SecretName* secretName(std::string_view lower)
{
    for (const SecretName& secret : kSecretNames) {
        if (secret.match == Match::Whole ? lower == secret.name : lower.find(secret.name) != std::string::npos)
            return &secret;
    }
    return nullptr;
}

bool isKeyChar(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '-' || c == '_' || c == '.';
}

// What bearer tokens and the like are made of.
bool isTokenChar(char c)
{
    return isKeyChar(c) || c == '=' || c == '~' || c == '+' || c == '/';
}

// One character of the text as it reads after percent-decoding, however
// often it was encoded ("%3D", "%253D"): what it stands for and how many
// bytes of the text it takes. Callback URLs travel encoded inside other
// URLs, so their items hide behind escapes.
struct Unit {
    char c;
    std::size_t length;
    int depth = 0; // how often it was encoded
};

Unit unitAt(std::string_view text, std::size_t i)
{
    if (i >= text.size())
        return {'\0', 0};
    auto pairAt = [&](std::size_t k) {
        return k + 1 < text.size() && hexDigitValue(text[k]) >= 0 && hexDigitValue(text[k + 1]) >= 0;
    };
    if (text[i] != '%' || !pairAt(i + 1))
        return {text[i], 1, 0};
    // "%25" is an encoded percent: the pair after it is the real escape.
    std::size_t k = i + 1;
    int depth = 1;
    while (text[k] == '2' && text[k + 1] == '5' && pairAt(k + 2)) {
        k += 2;
        ++depth;
    }
    return {static_cast<char>(hexDigitValue(text[k]) * 16 + hexDigitValue(text[k + 1])), k + 2 - i, depth};
}

// One character of a name as it reads after its escapes: JSON's "\u0065"
// at any level of strings within strings ("\\u0065"), or a percent escape.
// A name spelt with escapes is still that name to whoever decodes it.
Unit nameUnitAt(std::string_view text, std::size_t i)
{
    if (i < text.size() && text[i] != '\\' && text[i] != '%')
        return {text[i], 1};
    std::size_t k = i;
    while (k < text.size() && text[k] == '\\')
        ++k;
    if (k > i && k + 5 <= text.size() && text[k] == 'u') {
        long c = hexQuadValue(text.data() + k + 1);
        if (c >= 0 && c < 0x80)
            return {static_cast<char>(c), k + 5 - i, 1};
    }
    return unitAt(text, i);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

// Where a plain value ends. Items of forms, queries and JSON end at their
// delimiters; a value set apart from its separator by blanks is written for
// people ("password = correct horse battery;") and runs across blanks; a
// list value ("Cookie: a=1; b=2") runs to the end of its line.
bool endsValue(char c, bool spaced, bool list)
{
    if (isLineBreak(c) || c == '&' || c == '}' || c == ']' || c == '"' || c == '\'')
        return true;
    if (c == ';' || c == ',')
        return !list;
    return isBlank(c) && !spaced && !list;
}

// A quote as JSON writes it at some level of strings within strings: a
// run of backslashes, then the quote character. `"` opens a string, `\"`
// one held in a string, `\\\"` one a level further in.
struct Quote {
    std::size_t length = 0; // 0: no quote here
    std::size_t backslashes = 0;
    std::size_t run = 0; // the bytes of the backslashes
    char c = 0;
};

constexpr int kAnyDepth = 1 << 30;

Quote quoteAt(std::string_view text, std::size_t i, int depth)
{
    Quote quote;
    std::size_t k = i;
    for (Unit u = unitAt(text, k); u.length && u.c == '\\' && u.depth <= depth; u = unitAt(text, k)) {
        ++quote.backslashes;
        k += u.length;
    }
    quote.run = k - i;
    Unit u = unitAt(text, k);
    if (u.length && (u.c == '"' || u.c == '\'') && u.depth <= depth) {
        quote.length = k + u.length - i;
        quote.c = u.c;
    }
    return quote;
}

// Whether a quote of `quote.backslashes` ends a string opened with `open`
// backslashes. At level n (1, 3, 7… backslashes) the string's own quotes
// carry 2n+1 and its backslashes pair up: a run of b closes when b is n
// more than a multiple of 2n+2. Fewer than n close an enclosing string,
// which ends this one too.
bool closes(const Quote& quote, std::size_t open)
{
    return quote.backslashes < open || quote.backslashes % (2 * open + 2) == open;
}

// Where the quoted value opened by `open` at `from` ends: the start of its
// closing quote, or the end of the text.
std::size_t quotedValueEnd(std::string_view text, std::size_t from, const Quote& open, int depth)
{
    std::size_t k = from;
    while (k < text.size()) {
        Quote quote = quoteAt(text, k, depth);
        if (quote.length && quote.c == open.c && closes(quote, open.backslashes))
            return k;
        // Past the quote, the backslashes before something else, or one unit.
        k += quote.length ? quote.length : quote.run ? quote.run : unitAt(text, k).length;
    }
    return k;
}

// Where the array or object opened just before `from` ends: at its closing
// bracket, strings in it skipped, or the end of the text.
std::size_t containerEnd(std::string_view text, std::size_t from, int depth)
{
    int open = 1;
    std::size_t k = from;
    while (k < text.size()) {
        Quote quote = quoteAt(text, k, depth);
        if (quote.length) {
            k = quotedValueEnd(text, k + quote.length, quote, depth);
            k += quoteAt(text, k, depth).length;
            continue;
        }
        if (quote.run) {
            k += quote.run;
            continue;
        }
        Unit u = unitAt(text, k);
        if (u.depth <= depth && (u.c == '[' || u.c == '{'))
            ++open;
        if (u.depth <= depth && (u.c == ']' || u.c == '}') && --open == 0)
            return k;
        k += u.length;
    }
    return k;
}

constexpr std::string_view kFullWidthColon = "\xEF\xBC\x9A";

// "scheme://user:password@host" at the ':' at `i`: where the password
// starts and ends, or {0, 0}.
std::pair<std::size_t, std::size_t> urlPassword(std::string_view text, std::size_t i)
{
    Unit colon = unitAt(text, i);
    if (colon.c != ':')
        return {0, 0};
    std::size_t k = i + colon.length;
    for (int slash = 0; slash < 2; ++slash) {
        Unit u = unitAt(text, k);
        if (u.c != '/' || u.depth != colon.depth)
            return {0, 0};
        k += u.length;
    }
    std::size_t password = 0;
    for (Unit u = unitAt(text, k); u.length; k += u.length, u = unitAt(text, k)) {
        if (u.depth > colon.depth)
            continue;
        if (u.c == '@')
            return password ? std::pair(password, k) : std::pair<std::size_t, std::size_t>(0, 0);
        if (u.c == ':' && !password)
            password = k + u.length;
        else if (u.c == '/' || u.c == '?' || u.c == '#' || u.c == '<' || u.c == '>' || endsValue(u.c, false, false))
            break;
    }
    return {0, 0};
}

// Appends the text from `from`, just past a secret's name that starts at
// `nameStart`, through the name's value with the value masked; answers
// where the scan goes on (`from` when the name has no value there).
std::size_t maskValue(std::string_view text, std::size_t nameStart, std::size_t from, const SecretName& secret,
                      std::string& out)
{
    std::size_t j = from;
    auto unit = [&] { return unitAt(text, j); };
    auto skipBlanks = [&] {
        std::size_t start = j;
        while (j < text.size() && isBlank(unit().c))
            j += unit().length;
        return j > start;
    };
    bool element = secret.written == Written::Anywhere && nameStart > 0 && text[nameStart - 1] == '<' && j < text.size()
        && text[j] == '>';
    // The separator, after the closing quote of a JSON key and blanks; its
    // depth is how often the value's own delimiters are encoded: "a=x%26y"
    // is one value, "cb=u%3Fa%3Dx%26y%3D1" ends a at x.
    int depth = 0;
    if (element) {
        ++j;
    } else {
        j += quoteAt(text, j, kAnyDepth).length;
        skipBlanks();
        Unit separator = unit();
        bool fullWidth = text.substr(j, kFullWidthColon.size()) == kFullWidthColon;
        // "=>" pairs a key with its value as ':' does ("password" => "x").
        Unit arrow = separator.c == '=' ? unitAt(text, j + separator.length) : Unit{};
        if (arrow.c != '>' || arrow.depth != separator.depth)
            arrow = {};
        bool formItem = separator.c == '=' && !arrow.length;
        bool item = separator.c == '=' || separator.c == ':' || fullWidth;
        if (!item || (secret.written == Written::FormItemOnly && !formItem)) {
            j = from;
            bool blanks = skipBlanks();
            // "--password x": a command line's flag takes the next word, where
            // prose ("password expired") has no value.
            bool flag = text.substr(nameStart, 2) == "--" && blanks && j < text.size() && !isLineBreak(text[j]);
            if (!flag) {
                // "Bearer x": a value after blanks alone, when it looks like one.
                std::size_t word = blanks ? j : from;
                std::size_t end = word;
                while (end < text.size() && isTokenChar(text[end]))
                    ++end;
                if (!secret.bareLength || word == from || end - word < secret.bareLength)
                    return from;
                out.append(text.substr(from, word - from));
                out += "***";
                return end;
            }
        } else {
            depth = fullWidth ? 0 : separator.depth;
            j += fullWidth ? kFullWidthColon.size() : separator.length + arrow.length;
        }
    }
    bool spaced = skipBlanks();
    // A value on the line after its name ("password:" then the value).
    if (!element && isLineBreak(unit().c) && unit().depth <= depth) {
        if (unit().c == '\r')
            j += unit().length;
        if (unit().c == '\n')
            j += unit().length;
        skipBlanks();
        spaced = true;
    }
    out.append(text.substr(from, j - from));
    if (Quote open = quoteAt(text, j, depth); open.length) {
        out.append(text.substr(j, open.length));
        std::size_t k = quotedValueEnd(text, j + open.length, open, depth);
        out += "***";
        std::size_t close = quoteAt(text, k, depth).length;
        out.append(text.substr(k, close));
        return k + close;
    }
    if ((unit().c == '[' || unit().c == '{') && unit().depth <= depth) {
        out.append(text.substr(j, unit().length));
        std::size_t k = containerEnd(text, j + unit().length, depth);
        out += "***";
        std::size_t close = unitAt(text, k).length;
        out.append(text.substr(k, close));
        return k + close;
    }
    bool list = secret.list;
    if (secret.scheme) {
        std::size_t scheme = j;
        while (scheme < text.size() && std::isalpha(static_cast<unsigned char>(text[scheme])))
            ++scheme;
        std::size_t after = scheme;
        while (after < text.size() && isBlank(text[after]))
            ++after;
        if (scheme > j && after > scheme && after < text.size() && !endsValue(text[after], false, false)) {
            out.append(text.substr(j, after - j));
            j = after;
            // "Digest username="u", response="x"": the scheme's parameters
            // are one value, as a list's items are.
            std::size_t name = j;
            while (name < text.size() && isKeyChar(text[name]))
                ++name;
            list = list || (name > j && name < text.size() && text[name] == '=');
        }
    }
    std::size_t end = j, valueEnd = j;
    while (end < text.size()) {
        Unit u = unitAt(text, end);
        if (u.depth <= depth && (element ? u.c == '<' || isLineBreak(u.c) : endsValue(u.c, spaced, list)))
            break;
        end += u.length;
        // A list's quoted item ("sid=\"a;b\"") is part of it, delimiters and all.
        if (list && u.c == '=' && u.depth <= depth) {
            if (Quote open = quoteAt(text, end, depth); open.length) {
                end = quotedValueEnd(text, end + open.length, open, depth);
                end += quoteAt(text, end, depth).length;
            }
        }
        if (!isBlank(u.c))
            valueEnd = end;
    }
    // Blanks after the value are not part of it.
    if (valueEnd > j)
        out += "***";
    return valueEnd;
}

}

std::string redactSecrets(std::string_view text)
{
    // Covers the shapes secrets take in our logs: form and query items
    // (key=value&...), JSON members ("key": "value", number, array or object,
    // also inside JSON held in a string, and with single quotes), property-
    // list descriptions (key = value;), headers ("Authorization: Bearer x",
    // "Cookie: a=1; b=2"), XML elements, prose ("password: x", a value on the
    // next line, after a full-width colon), bare bearer tokens and the
    // password of a URL, plain or percent-encoded.
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (!isKeyChar(text[i]) && !isKeyChar(nameUnitAt(text, i).c)) {
            if (auto [password, at] = urlPassword(text, i); at) {
                out.append(text.substr(i, password - i));
                out += "***";
                i = at;
                continue;
            }
            // An escape whole, so that a key after it ("%3Fcode") reads as itself.
            std::size_t length = std::max<std::size_t>(unitAt(text, i).length, 1);
            out.append(text.substr(i, length));
            i += length;
            continue;
        }
        // The key as whoever decodes it reads it: escapes replaced, and ended
        // by a control character ("password%00" is "password"), though the
        // key's text runs on to its separator.
        std::size_t keyStart = i;
        std::string name;
        bool ended = false;
        for (;;) {
            std::size_t run = i;
            while (i < text.size() && isKeyChar(text[i]))
                ++i;
            if (!ended)
                name.append(text.substr(run, i - run));
            Unit escape = nameUnitAt(text, i);
            bool control = static_cast<unsigned char>(escape.c) < 0x20 || escape.c == 0x7f;
            if (escape.length < 2 || (!isKeyChar(escape.c) && !control))
                break;
            ended = ended || control;
            if (!ended)
                name += escape.c;
            i += escape.length;
        }
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        out.append(text.substr(keyStart, i - keyStart));
        if (const SecretName* secret = secretName(name))
            i = maskValue(text, keyStart, i, *secret, out);
    }
    return out;
}

}

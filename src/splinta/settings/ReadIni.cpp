/*
 * Looks up keys in an INI file and walks through its sections, reading lines from a source that is
 * opened on first need. The typed getters go through FindKey, which finds the line, and most then
 * let NextToken cut the value from the rest of it. Lookups from the start use a section index and,
 * for reads of kLookupLine size, a key index per section; other lookups scan from the current file
 * position. The walking methods keep cursors of their own and seek to them on each call, so
 * lookups in between do not disturb them.
 */
#include "splinta/settings/ReadIni.h"

#include "splinta/settings/AnsiText.h"
#include "splinta/settings/StringsFile.h"

#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint16_t kShortLine = 1024;  // line reads, section headers, rest of line
constexpr uint16_t kLookupLine = 8096; // key lookups
constexpr uint16_t kEntryLine = 8192;  // section entries

bool IsDelimiter(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '=';
}

bool IsWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Blanks, tabs and line ends: what a section header line may have around its brackets.
bool IsHeaderPadding(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string Trim(std::string_view s, bool (*strip)(char) = IsWhite)
{
    size_t b = 0;
    size_t e = s.size();
    while (b < e && strip(s[b])) {
        ++b;
    }
    while (e > b && strip(s[e - 1])) {
        --e;
    }
    return std::string(s.substr(b, e - b));
}

// Takes the next token of s from pos; pos moves past the cut. False when there is none.
bool NextToken(const std::string& s, size_t& pos, std::string& token)
{
    size_t i = pos;
    // Leading delimiters are skipped as a run, so "Key = 5" and "Key=5" give the same two tokens.
    while (i < s.size() && IsDelimiter(s[i])) {
        ++i;
    }
    if (i >= s.size()) {
        pos = s.size();
        return false;
    }
    size_t cut = i;
    if (s[i] == '"') {
        // A quoted token may contain delimiters: "Open file" in quotes is one token, and pos moves
        // behind the closing quote.
        cut = s.find('"', i + 1);
        if (cut == std::string::npos) {
            pos = s.size(); // an unclosed quote ends the line
            return false;
        }
    } else {
        int parens = 0;
        int brackets = 0;
        bool quoted = false;
        // A delimiter ends the token only outside quotes, parentheses and brackets, so [My
        // Section] and (1 2) each stay whole. A bracket left open lets the token run to the end of
        // the line.
        for (; cut < s.size(); ++cut) {
            const char c = s[cut];
            if (c == '"') {
                quoted = !quoted;
            } else if (!quoted && c == '(') {
                ++parens;
            } else if (!quoted && c == ')' && parens > 0) {
                --parens;
            } else if (!quoted && c == '[') {
                ++brackets;
            } else if (!quoted && c == ']' && brackets > 0) {
                --brackets;
            } else if (!quoted && parens == 0 && brackets == 0 && IsDelimiter(c)) {
                break;
            }
        }
    }
    std::string t = s.substr(i, cut - i);
    pos = cut < s.size() ? cut + 1 : s.size();
    while (!t.empty() && IsWhite(t.back())) {
        t.pop_back();
    }
    // Only the opening quote has to go, since the cut was made before the closing one. An empty
    // pair of quotes gives an empty token and still returns true.
    if (!t.empty() && t.front() == '"') {
        t.erase(0, 1);
        const size_t q = t.find('"');
        if (q != std::string::npos) {
            t.resize(q);
        }
    }
    token = std::move(t);
    return true;
}

bool IsHeaderToken(const std::string& token)
{
    return token.size() >= 2 && token.front() == '[' && token.back() == ']';
}

void StripNewline(std::string& line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
}

long ParseLong(const std::string& value)
{
    // Reads leading digits and ignores what follows: "12mm" gives 12, and text without a number
    // gives 0.
    return std::strtol(value.c_str(), nullptr, 10);
}

int ToInt(long v)
{
    // Clamps instead of cutting bits off, since long may be wider than int: "3000000000" becomes
    // 2147483647.
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

// Locale-independent: a host that sets a German locale must not turn "1.5" into 1.
double ParseReal(const std::string& value)
{
    const char* b = value.c_str();
    // from_chars accepts neither leading blanks nor a plus sign, so both are skipped by hand. When
    // it cannot read a number it leaves d at 0.
    while (IsWhite(*b)) {
        ++b;
    }
    if (*b == '+') {
        ++b;
    }
    double d = 0.0;
    std::from_chars(b, value.c_str() + value.size(), d);
    return d;
}

struct ColourName {
    const char* name;
    int number;
};

constexpr ColourName kColours[] = {
    {"BLACK", 0},
    {"BLUE", 1},
    {"GREEN", 2},
    {"CYAN", 3},
    {"RED", 4},
    {"MAGENTA", 5},
    {"YELLOW", 6},
    {"WHITE", 7},
    {"BRIGHT_BLACK", 8},
    {"BRIGHT_BLUE", 9},
    {"BRIGHT_GREEN", 10},
    {"BRIGHT_CYAN", 11},
    {"BRIGHT_RED", 12},
    {"BRIGHT_MAGENTA", 13},
    {"BRIGHT_YELLOW", 14},
    {"BRIGHT_WHITE", 15},
    {"BACKGROUND", -1},
};

constexpr double kPi = 3.141592653589793;

// Makes the map keys for sections and keys, so that an index lookup ignores case just as
// AnsiEqualNoCase does in a scan.
std::string Folded(std::string_view text)
{
    std::string folded(text);
    for (char& c : folded) {
        c = AnsiToLower(c);
    }
    return folded;
}

} // namespace

CReadIni::CReadIni(const char* fileName) : CIniFiles(fileName), m_source(new CStringsFile), m_ownsSource(true)
{}

CReadIni::CReadIni(CCollectionOfStrings& source, const char* fileName)
    : CIniFiles(fileName), m_source(&source)
{}

CReadIni::~CReadIni()
{
    if (m_ownsSource) {
        delete m_source;
    }
}

bool CReadIni::IsOpen() const
{
    return m_source != nullptr && m_source->IsOpen();
}

bool CReadIni::EnsureOpen()
{
    if (m_source == nullptr) {
        m_source = new CStringsFile;
        m_ownsSource = true;
    }
    // A file that could not be opened is tried again by the next lookup.
    return m_source->IsOpen() || m_source->Open(m_path.c_str());
}

bool CReadIni::ReadRaw(std::string& line, uint16_t size)
{
    // The buffer is a member and is used again for each read. The line is taken up to the first
    // null character and may still end in its newline.
    m_buffer.resize(size);
    if (m_source->ReadLine(m_buffer.data(), size) == nullptr) {
        line.clear();
        return false;
    }
    line.assign(m_buffer.data());
    return true;
}

void CReadIni::Rewind()
{
    if (EnsureOpen()) {
        m_source->Rewind();
    }
    // Also restarts the walk made by ReadNextLine and NextSectionName, even when the file could
    // not be opened.
    m_lineCursor = 0;
}

bool CReadIni::ReadNextLine(std::string& line)
{
    line.clear();
    // Starts from its own cursor, not from where the last lookup left the file; the cursor moves
    // only after a successful read.
    if (!EnsureOpen() || !m_source->Seek(m_lineCursor) || !ReadRaw(line, kShortLine)) {
        return false;
    }
    m_lineCursor = m_source->Tell();
    StripNewline(line);
    return true;
}

bool CReadIni::FileTooLarge() const
{
    // Only a CStringsFile knows a size limit, so with another kind of source the answer is false.
    const auto* file = dynamic_cast<const CStringsFile*>(m_source);
    return file != nullptr && file->TooLarge();
}

std::unordered_map<std::string, CReadIni::SectionIndex_t>& CReadIni::Sections()
{
    // The source must be open here. The first call reads through the whole file and moves its
    // position, so callers have to seek afterwards.
    if (!m_sections) {
        m_sections.emplace();
        m_source->Rewind();
        std::string line;
        while (ReadRaw(line, kShortLine)) {
            const std::string header = Trim(line, IsHeaderPadding);
            if (header.size() >= 2 && header.front() == '[' && header.back() == ']') {
                SectionIndex_t index;
                index.m_start = m_source->Tell();
                // try_emplace keeps the first of two sections with the same name, the one a scan
                // from the top would meet.
                m_sections->try_emplace(Folded(header), std::move(index));
            }
        }
        m_endOfFile = m_source->Tell();
    }
    return *m_sections;
}

void CReadIni::IndexKeys(SectionIndex_t& section)
{
    m_source->Seek(section.m_start);
    std::string line;
    // start is the position where the line just read begins. It is advanced in the loop header so
    // that skipped lines count too.
    for (int32_t start = section.m_start; ReadRaw(line, kLookupLine); start = m_source->Tell()) {
        size_t pos = 0;
        std::string token;
        if (line[0] == '\'' || !NextToken(line, pos, token)) {
            continue;
        }
        if (IsHeaderToken(token)) {
            break;
        }
        // The first of two equal keys wins, as in a scan. The position of the line is stored, not
        // its text, so FindKey reads the line again.
        section.m_keys.try_emplace(Folded(token), start);
    }
    // Lies behind the header that ended the section, or at the end of the file: the place where a
    // scan without a hit would stop.
    section.m_end = m_source->Tell();
}

// After a rewind: positions the file after the section's header line, or at the end of the file
// when there is none, as reading line by line would.
bool CReadIni::FindSectionHeader(const char* section)
{
    auto& sections = Sections();
    const auto found = sections.find(Folded(std::string("[") + section + "]"));
    if (found == sections.end()) {
        m_source->Seek(m_endOfFile);
        return false;
    }
    m_source->Seek(found->second.m_start);
    return true;
}

bool CReadIni::FindKey(const char* section, const char* key, bool fromStart, uint16_t lineSize,
                       std::string& restOfLine)
{
    if (key == nullptr || !EnsureOpen()) {
        return false;
    }
    // Without fromStart the search goes on from the current position, so a caller can read keys in
    // file order or find a repeated key again.
    if (fromStart) {
        m_source->Rewind();
        // The key index was built with reads of kLookupLine size and serves only those; other
        // sizes scan from behind the header. For a missing section the file now stands at its end,
        // so the scan below finds nothing.
        if (section != nullptr && FindSectionHeader(section) && lineSize == kLookupLine) {
            SectionIndex_t& index = Sections().find(Folded(std::string("[") + section + "]"))->second;
            // A negative m_end marks a section whose keys have not been indexed yet; this happens
            // once, at the first lookup in it.
            if (index.m_end < 0) {
                IndexKeys(index);
            }
            const auto line = index.m_keys.find(Folded(key));
            if (line == index.m_keys.end()) {
                // Leaves the file where a scan would have left it, so that a following lookup
                // without fromStart behaves the same.
                m_source->Seek(index.m_end);
                return false;
            }
            m_source->Seek(line->second);
            std::string text;
            // Reading the line also moves the file behind it, which is where a following lookup
            // without fromStart goes on.
            ReadRaw(text, lineSize);
            size_t pos = 0;
            std::string token;
            NextToken(text, pos, token);
            restOfLine = text.substr(pos);
            return true;
        }
    }
    std::string line;
    while (ReadRaw(line, lineSize)) {
        if (!line.empty() && line[0] == '\'') {
            continue;
        }
        size_t pos = 0;
        std::string token;
        if (!NextToken(line, pos, token)) {
            continue;
        }
        // The next header ends the search. With a null section, headers are no limit and the whole
        // rest of the file is searched.
        if (section != nullptr && IsHeaderToken(token)) {
            return false;
        }
        if (AnsiEqualNoCase(token, key)) {
            restOfLine = line.substr(pos);
            return true;
        }
    }
    return false;
}

bool CReadIni::GetValue(const char* section, const char* key, bool fromStart, std::string& value)
{
    std::string rest;
    if (!FindKey(section, key, fromStart, kLookupLine, rest)) {
        return false;
    }
    size_t pos = 0;
    // A key without a value counts as missing here, so the getters built on this return their
    // default. For "Width=12" the rest is "12" and value becomes "12".
    return NextToken(rest, pos, value);
}

bool CReadIni::GetString(const char* section, const char* key, std::string& value, const char* def,
                         bool fromStart)
{
    std::string rest;
    const bool found = FindKey(section, key, fromStart, kLookupLine, rest);
    size_t pos = 0;
    // An empty pair of quotes is a value: the result is an empty string, not def.
    if (found && NextToken(rest, pos, value)) {
        return true;
    }
    if (def != nullptr) {
        value = def;
    } else {
        value.clear();
    }
    // True when the key is there without a usable value, although value then holds def.
    return found;
}

bool CReadIni::GetRestOfLine(const char* section, const char* key, std::string& value, const char* def,
                             bool fromStart)
{
    std::string rest;
    const bool found = FindKey(section, key, fromStart, kShortLine, rest);
    if (found) {
        size_t b = 0;
        // FindKey cuts one character behind the key, so "Title = a = b" leaves "= a = b". Skipping
        // the leading run gives "a = b", and later equals signs stay.
        while (b < rest.size() && (rest[b] == ' ' || rest[b] == '\t' || rest[b] == '=')) {
            ++b;
        }
        value = Trim(std::string_view(rest).substr(b));
        if (!value.empty()) {
            return true;
        }
    }
    if (def != nullptr) {
        value = def;
    } else {
        value.clear();
    }
    return found;
}

int CReadIni::GetColour(const char* section, const char* key, int def, bool fromStart)
{
    std::string value;
    if (!GetValue(section, key, fromStart, value)) {
        return def;
    }
    for (const ColourName& c : kColours) {
        if (AnsiEqualNoCase(value, c.name)) {
            return c.number;
        }
    }
    // Not a known name, so the value is read as a number; text without one gives 0.
    return ToInt(ParseLong(value));
}

int CReadIni::GetInt(const char* section, const char* key, int def, bool fromStart)
{
    std::string value;
    return GetValue(section, key, fromStart, value) ? ToInt(ParseLong(value)) : def;
}

unsigned CReadIni::GetUnsigned(const char* section, const char* key, unsigned def, bool fromStart)
{
    std::string value;
    if (!GetValue(section, key, fromStart, value)) {
        return def;
    }
    unsigned result = 0;
    const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), result);
    (void)ptr;
    // Unlike GetInt, a value out of range gives 0 and is not clamped. A minus sign is not accepted
    // either, so "-5" gives 0.
    return ec == std::errc() ? result : 0;
}

double CReadIni::GetReal(const char* section, const char* key, double def, bool fromStart)
{
    std::string value;
    return GetValue(section, key, fromStart, value) ? ParseReal(value) : def;
}

double CReadIni::GetAngle(const char* section, const char* key, double def, bool fromStart)
{
    std::string value;
    // The file holds degrees and the result is in radians, so 180 gives 3.14159. def is returned
    // unconverted and must already be in radians.
    return GetValue(section, key, fromStart, value) ? ParseReal(value) * kPi / 180.0 : def;
}

bool CReadIni::GetBool(const char* section, const char* key, bool def, bool fromStart)
{
    std::string value;
    if (!GetValue(section, key, fromStart, value)) {
        return def;
    }
    // A value that is present but not one of these words is false, whatever def says.
    return AnsiEqualNoCase(value, "true") || value == "1" || AnsiEqualNoCase(value, "yes");
}

bool CReadIni::GetIntAndChar(const char* section, const char* key, int& number, char& character,
                             bool fromStart)
{
    std::string rest;
    if (!FindKey(section, key, fromStart, kShortLine, rest)) {
        return false;
    }
    size_t pos = 0;
    std::string first;
    std::string second;
    // Both tokens must exist before either output is written. "Size = 12 mm" gives 12 and 'm'.
    if (!NextToken(rest, pos, first) || !NextToken(rest, pos, second) || second.empty()) {
        return false;
    }
    number = ToInt(ParseLong(first));
    character = second[0];
    return true;
}

bool CReadIni::GetPath(const char* section, const char* key, std::string& value, const char* def,
                       bool fromStart)
{
    const bool found = GetString(section, key, value, def, fromStart);
    // Applies to def as well: both "C:\Data\" and "C:\Data" end up as "C:\Data".
    while (!value.empty() && value.back() == '\\') {
        value.pop_back();
    }
    return found;
}

void CReadIni::Reset()
{
    Rewind();
}

bool CReadIni::NextSectionName(std::string& name)
{
    std::string line;
    while (ReadNextLine(line)) {
        const std::string t = Trim(line);
        if (!t.empty() && t[0] == '[') {
            const size_t close = t.find(']');
            // Text behind the closing bracket is ignored, and without one the rest of the line is
            // the name: "[Pens] x" and "[Pens" both give "Pens".
            name = t.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            while (!name.empty() && IsWhite(name.back())) {
                name.pop_back();
            }
            return true;
        }
    }
    name.clear();
    return false;
}

bool CReadIni::FindSection(const char* section)
{
    // Also sets the line cursor back, so NextSectionName starts again from the top after this
    // call.
    Rewind();
    if (section == nullptr || !IsOpen() || !FindSectionHeader(section)) {
        return false;
    }
    // The start point for NextSectionLine and NextSectionEntry, which share this cursor. When the
    // section is not found, the cursor keeps its old value.
    m_sectionCursor = m_source->Tell();
    return true;
}

bool CReadIni::NextSectionLine(std::string& line)
{
    line.clear();
    if (!EnsureOpen() || !m_source->Seek(m_sectionCursor)) {
        return false;
    }
    std::string raw;
    while (ReadRaw(raw, kShortLine)) {
        const std::string t = Trim(raw);
        // Tested before the cursor moves, so further calls meet the same header and keep returning
        // false.
        if (!t.empty() && t[0] == '[') {
            return false; // the cursor stays on the header
        }
        m_sectionCursor = m_source->Tell();
        // Blank lines and lines starting with an apostrophe are passed over, and the cursor moves
        // past them.
        if (t.empty() || raw[0] == '\'') {
            continue;
        }
        line = t;
        return true;
    }
    return false;
}

bool CReadIni::NextSectionEntry(std::string& key, std::string& value)
{
    key.clear();
    value.clear();
    if (!EnsureOpen() || !m_source->Seek(m_sectionCursor)) {
        return false;
    }
    std::string raw;
    while (ReadRaw(raw, kEntryLine)) {
        if (raw[0] == '\'') {
            m_sectionCursor = m_source->Tell();
            continue;
        }
        size_t pos = 0;
        std::string token;
        // A blank line has no token and so ends the entries, whereas NextSectionLine skips it.
        if (!NextToken(raw, pos, token) || IsHeaderToken(token)) {
            return false; // the cursor stays on that line
        }
        m_sectionCursor = m_source->Tell();
        key = token;
        // Only the first token behind the key is taken: "Pen = 3 red" gives "Pen" and "3". Without
        // one, value stays empty from the clear above.
        NextToken(raw, pos, value);
        return true;
    }
    return false;
}

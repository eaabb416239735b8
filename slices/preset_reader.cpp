// The Advanced Output reader: one forward pass over the bytes, tags and
// attributes only. Character data, closing-tag names, encodings and DTDs are
// deliberately ignored; every bound below keeps time and memory fixed for hostile input.
#include "slices/preset_reader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>

namespace fx {

namespace {

constexpr size_t kMinText = 16;
// Further attributes of a tag are still stepped over, but not stored, so find cannot see them.
constexpr int kMaxAttrs = 32;
constexpr size_t kMaxOpen = 64;
// Counted per outline; the lists hold two floats per point, hence the doubled value wherever it is
// used.
constexpr size_t kMaxPoints = 256;
constexpr size_t kMaxSlices = 4096;
constexpr float kPointLimit = 1000000.0f;
constexpr float kClosingTolerance = 0.001f;

inline bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}
inline bool endsTagName(char c) {
    return isBlank(c) || c == '/' || c == '>';
}
inline bool endsAttrName(char c) {
    return isBlank(c) || c == '/' || c == '=' || c == '>';
}

// Writes the lead byte with the high bits, then six bits per continuation byte: 0xE9 becomes C3
// A9, and 0x20AC becomes E2 82 AC. A value above 0x10FFFF appends nothing, which is how oversized
// numeric entities disappear.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp <= 0x10FFFF) {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

int digitValue(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    // One test serves both bases: 'a' has the value 10, which is a digit in base 16 but gives -1
    // in base 10. A character that is no digit at all is already -1.
    return v < base ? v : -1;
}

// Appends the decoding of one entity name (the bytes between "&" and ";").
void appendEntity(std::string& out, std::string_view name) {
    // The length test also makes name[1] readable below. Shorter names such as the empty one in
    // "&;" go to the copy at the end.
    if (name.size() >= 2) {
        static constexpr std::pair<std::string_view, char> kNamed[] = {
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
        for (const auto& [entity, byte] : kNamed) {
            if (name == entity) {
                out += byte;
                return;
            }
        }
        if (name[0] == '#') {
            size_t i = 1;
            int base = 10;
            if (name[1] == 'x' || name[1] == 'X') {
                base = 16;
                i = 2;
            }
            // Saturates so that long digit runs stay "too large" instead of wrapping.
            uint32_t cp = 0;
            for (; i < name.size(); ++i) {
                const int d = digitValue(name[i], base);
                // Digits before the first foreign character still count, so "&#65x;" decodes to
                // "A".
                if (d < 0) break;
                // The last step starts from at most 0x10FFFF, so even times 16 it fits 32 bits.
                // Once past that limit the value stays put, and appendUtf8 drops it.
                if (cp <= 0x10FFFF) cp = cp * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
            }
            appendUtf8(out, cp);
            return;
        }
    }
    // An unknown entity is put back with its ampersand and semicolon, so the text comes through
    // unchanged.
    out += '&';
    out.append(name.data(), name.size());
    out += ';';
}

// Replaces the content of `out`, so the input range must not lie inside it. Decoded bytes are not
// scanned again: "&amp;lt;" becomes "&lt;", not "<".
void decodeInto(const char* begin, const char* end, std::string& out) {
    out.clear();
    const char* p = begin;
    while (p < end) {
        const char* amp = static_cast<const char*>(std::memchr(p, '&', static_cast<size_t>(end - p)));
        if (!amp) {
            out.append(p, static_cast<size_t>(end - p));
            break;
        }
        out.append(p, static_cast<size_t>(amp - p));
        // An entity name is 0 to 10 bytes, so the ";" sits within the next 11 bytes.
        const char* limit = end - amp > 12 ? amp + 12 : end;
        const char* semi =
            static_cast<const char*>(std::memchr(amp + 1, ';', static_cast<size_t>(limit - (amp + 1))));
        // Without a semicolon close by, the ampersand is plain text. Scanning resumes right after
        // it, so a real entity further on is still found.
        if (!semi) {
            out += '&';
            p = amp + 1;
            continue;
        }
        appendEntity(out, std::string_view(amp + 1, static_cast<size_t>(semi - (amp + 1))));
        p = semi + 1;
    }
}

// A double beyond float range becomes an infinity (a plain cast would be undefined).
float toFloat(double v) {
    constexpr double kMax = std::numeric_limits<float>::max();
    if (v > kMax) return std::numeric_limits<float>::infinity();
    if (v < -kMax) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

// Points into the text being parsed and owns nothing. The value range excludes the quotes and
// still has its entities encoded.
struct Attr {
    std::string_view name;
    const char* valueBegin;
    const char* valueEnd;
};

// Decides overflow against underflow for a number from_chars could not hold:
// the decimal order of the first significant digit plus the exponent.
double outOfRangeValue(const char* p, const char* end) {
    bool negative = false;
    if (p < end && *p == '-') {
        negative = true;
        ++p;
    }
    // Counts the digits before the point from the first non-zero one, or minus the zeros after the
    // point that precede it: "1234.5" gives 4, "0.001" gives -2.
    long long order = 0;
    bool seenNonZero = false;
    bool afterPoint = false;
    for (; p < end; ++p) {
        const char c = *p;
        if (c == '.') {
            afterPoint = true;
        } else if (c >= '0' && c <= '9') {
            if (!seenNonZero && c != '0') seenNonZero = true;
            if (!afterPoint && seenNonZero)
                ++order;
            else if (afterPoint && !seenNonZero)
                --order;
        } else {
            break;
        }
    }
    long long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool expNegative = false;
        if (p < end && (*p == '+' || *p == '-')) {
            expNegative = *p == '-';
            ++p;
        }
        for (; p < end && *p >= '0' && *p <= '9'; ++p) {
            // Stops growing at about ten digits, so a very long exponent cannot overflow the
            // integer.
            if (exponent < 1000000000LL) exponent = exponent * 10 + (*p - '0');
        }
        if (expNegative) exponent = -exponent;
    }
    // "1e999" gives 1 + 999, above zero, so infinity; "1e-999" gives 1 - 999, so zero. This is
    // enough because it only runs for numbers already known to be outside double range.
    const double magnitude = order + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -magnitude : magnitude;
}

} // namespace

// A null start or an empty or reversed range gives an empty string.
std::string decodeEntities(const char* begin, const char* end) {
    std::string out;
    if (begin && end > begin) decodeInto(begin, end, out);
    return out;
}

// Reads the number at the start of the text and ignores what follows it: "12px" gives 12. Text
// without a number gives 0, so a caller cannot tell it from a real zero.
double readNumber(std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
    if (p < end && *p == '+') {
        ++p;
        // from_chars takes no leading plus, so it is skipped by hand; without this check "+-5"
        // would then be read as -5.
        if (p < end && *p == '-') return 0.0;
    }
    double v = 0.0;
    // Independent of the locale, so the decimal separator is always a point. It also accepts "inf"
    // and "nan", which is why readPoint tests for finite values.
    const auto res = std::from_chars(p, end, v, std::chars_format::general);
    // On this error v is left unset by the call, but res.ptr marks the end of the number, which
    // bounds the second look at its digits.
    if (res.ec == std::errc::result_out_of_range) return outOfRangeValue(p, res.ptr);
    if (res.ec != std::errc()) return 0.0;
    return v;
}

// Reads eight floats, four corners in order around the outline. Side a runs from p0 to p1 and side
// b from p1 to p2; the rectangle may be rotated and may run in either direction.
bool isRectangle(const float* p) {
    const double ax = double(p[2]) - p[0], ay = double(p[3]) - p[1];
    const double bx = double(p[4]) - p[2], by = double(p[5]) - p[3];
    const double la = std::sqrt(ax * ax + ay * ay);
    const double lb = std::sqrt(bx * bx + by * by);
    // Sides under half a unit are rejected. The negated form also turns away NaN lengths.
    if (!(la >= 0.5 && lb >= 0.5)) return false;
    // The slack grows with the size: sides of 100 and 50 allow 0.01 * 150 + 0.5 = 2 units per
    // coordinate.
    const double t = 0.01 * (la + lb) + 0.5;
    // Opposite sides equal and parallel: p3 - p2 = -a and p0 - p3 = -b.
    if (!(std::fabs(double(p[6]) - p[4] + ax) <= t && std::fabs(double(p[7]) - p[5] + ay) <= t)) return false;
    if (!(std::fabs(double(p[0]) - p[6] + bx) <= t && std::fabs(double(p[1]) - p[7] + by) <= t)) return false;
    // The dot product is la * lb * cos(angle), so the corner may be off a right angle by a cosine
    // of about 0.01, a little over half a degree, plus a small constant for short sides.
    return std::fabs(ax * bx + ay * by) <= 0.01 * la * lb + 0.5;
}

namespace {

// State for one pass over one text. scan splits it into tags and calls startElement and
// endElement, which collect a slice between beginSlice and finishSlice. The stored string views
// point into the text, so it must outlive the reader.
class Reader {
public:
    explicit Reader(SliceSet& out) : out_(out) {
        stack_.reserve(kMaxOpen + 2);
        rect_.reserve(kMaxPoints * 2);
        contour_.reserve(kMaxPoints * 2);
    }

    // The screen count is stored even when scan reports failure.
    bool run(std::string_view text) {
        const bool ok = scan(text);
        out_.screenCount = screens_;
        return ok;
    }

private:
    bool scan(std::string_view text);

    const Attr* find(std::string_view name) const {
        for (int i = 0; i < attrCount_; ++i) {
            if (attrs_[i].name == name) return &attrs_[i];
        }
        return nullptr;
    }

    // Values without "&" are used in place; only entities cost a copy.
    static std::string_view value(const Attr& a, std::string& scratch) {
        // The result may refer to `scratch` and then lasts only until that string is used again.
        // readParam therefore passes different strings for the name and the value.
        const size_t n = static_cast<size_t>(a.valueEnd - a.valueBegin);
        if (!std::memchr(a.valueBegin, '&', n)) return std::string_view(a.valueBegin, n);
        decodeInto(a.valueBegin, a.valueEnd, scratch);
        return scratch;
    }

    float number(const Attr& a) { return toFloat(readNumber(value(a, scratchA_))); }

    void startElement(std::string_view name, size_t depth);
    void endElement(size_t depth);
    void beginSlice(std::string_view name, size_t depth);
    void readParam();
    void readPoint();
    void finishSlice();

    SliceSet& out_;
    Attr attrs_[kMaxAttrs];
    int attrCount_ = 0;
    // Names of the open elements, outermost first. Its size is the depth of the next element, and
    // the depth comparisons rely on that.
    std::vector<std::string_view> stack_;
    std::string scratchA_, scratchB_;
    bool screenSetupMet_ = false;
    int32_t screens_ = 0;
    int32_t screenAtStart_ = 0;

    bool sliceOpen_ = false;
    size_t sliceDepth_ = 0;
    std::string_view sliceTag_;
    std::string sliceName_;
    bool sliceEnabled_ = true;
    bool nameSeen_ = false, enabledSeen_ = false, rectSeen_ = false, contourSeen_ = false;
    bool outlineOpen_ = false;
    bool outlineIsContour_ = false;
    size_t outlineDepth_ = 0;
    std::vector<float> rect_, contour_;
};

bool Reader::scan(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    for (;;) {
        const char* lt = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
        if (!lt || lt + 1 >= end) break;
        const char* q = lt + 1;
        if (*q == '?') {
            // The search starts on the question mark itself, so "<?>" is already complete.
            const size_t at = text.find("?>", static_cast<size_t>(q - text.data()));
            if (at == std::string_view::npos) break;
            p = text.data() + at + 2;
            continue;
        }
        if (*q == '!') {
            if (end - q > 2 && q[1] == '-' && q[2] == '-') {
                // The opening dashes count: "<!-->" is a whole (empty) comment.
                const size_t at = text.find("-->", static_cast<size_t>(q + 1 - text.data()));
                if (at == std::string_view::npos) break;
                p = text.data() + at + 3;
            } else {
                const char* gt = static_cast<const char*>(std::memchr(q, '>', static_cast<size_t>(end - q)));
                if (!gt) break;
                p = gt + 1;
            }
            continue;
        }

        const bool closing = *q == '/';
        const char* nameBegin = closing ? q + 1 : q;
        const char* c = nameBegin;
        while (c < end && !endsTagName(*c)) ++c;
        const std::string_view tagName(nameBegin, static_cast<size_t>(c - nameBegin));

        attrCount_ = 0;
        bool selfClosing = false;
        bool tagEnded = false;
        while (c < end) {
            const char ch = *c;
            if (isBlank(ch)) {
                ++c;
                continue;
            }
            if (ch == '/') {
                selfClosing = true;
                ++c;
                continue;
            }
            if (ch == '>') {
                tagEnded = true;
                ++c;
                break;
            }
            const char* an = c;
            while (c < end && !endsAttrName(*c)) ++c;
            const std::string_view attrName(an, static_cast<size_t>(c - an));
            while (c < end && isBlank(*c)) ++c;
            if (c >= end) break;
            if (*c != '=') continue; // valueless name: dropped, the stopping byte is read next
            // Stepping over the equals sign also guarantees progress when a stray one stands where
            // a name should be and the name came out empty.
            ++c;
            while (c < end && isBlank(*c)) ++c;
            if (c >= end) break;
            const char quote = *c;
            if (quote != '"' && quote != '\'')
                continue; // unquoted value: dropped with its name, this byte starts the next name
            const char* vb = c + 1;
            // Only the matching quote ends a value, so ">" and "/" inside it do not end the tag.
            const char* ve = static_cast<const char*>(std::memchr(vb, quote, static_cast<size_t>(end - vb)));
            if (!ve) return screenSetupMet_; // an unterminated quote ends the scan; what was gathered stands
            if (attrCount_ < kMaxAttrs) attrs_[attrCount_++] = Attr{attrName, vb, ve};
            c = ve + 1;
        }
        if (!tagEnded) break; // a tag cut off by the end of the text is not processed
        p = c;

        if (closing) {
            // A closing tag ends the innermost open element whatever name it carries, and one with
            // nothing open is ignored. After the pop, the stack size equals the depth that
            // startElement was given for that element.
            if (!stack_.empty()) {
                stack_.pop_back();
                endElement(stack_.size());
            }
            continue;
        }
        const size_t depth = stack_.size();
        // Too deep a nesting fails the whole parse, though slices finished earlier remain in the
        // output. An element at depth 64 may still open, so the stack can hold 65 names;
        // self-closing elements take no place on it.
        if (!selfClosing && depth > kMaxOpen) return false;
        startElement(tagName, depth);
        // A self-closing element starts and ends at the same depth without being pushed, so an
        // empty slice or outline is closed at once.
        if (selfClosing)
            endElement(depth);
        else
            stack_.push_back(tagName);
    }
    return screenSetupMet_;
}

void Reader::startElement(std::string_view name, size_t depth) {
    // The element itself is not on the stack yet, so the top entry is its parent.
    const std::string_view parent = depth > 0 ? stack_.back() : std::string_view();
    if (name == "ScreenSetup") {
        if (const Attr* a = find("presetFile")) out_.presetFile = std::string(value(*a, scratchA_));
        screenSetupMet_ = true;
    } else if (name == "CurrentCompositionTextureSize") {
        if (const Attr* a = find("width")) out_.compWidth = number(*a);
        if (const Attr* a = find("height")) out_.compHeight = number(*a);
    } else if (name == "Screen" && depth > 0 && parent == "screens") {
        ++screens_;
    } else if (!sliceOpen_) {
        // Any child of "layers" opens a slice, whatever its tag, once a screen has been counted.
        // While one is open, this branch is passed over and nested elements are read as its
        // content.
        if (depth > 0 && parent == "layers" && screens_ > 0) beginSlice(name, depth);
    } else if (name == "Param" && parent == "Params" && depth == sliceDepth_ + 2) {
        readParam();
    } else if (outlineOpen_) {
        if (name == "v") readPoint();
    } else if (depth == sliceDepth_ + 1) {
        // Only the first outline of each kind counts, even if it turns out to hold no usable
        // points.
        if (name == "InputRect" && !rectSeen_) {
            rectSeen_ = true;
            outlineOpen_ = true;
            outlineIsContour_ = false;
            outlineDepth_ = depth;
        } else if (name == "InputContour" && !contourSeen_) {
            contourSeen_ = true;
            outlineOpen_ = true;
            outlineIsContour_ = true;
            outlineDepth_ = depth;
        }
    }
}

void Reader::endElement(size_t depth) {
    // Depth alone identifies the element, matching the way closing names are ignored. A slice
    // still open when the text ends never gets here and is not stored.
    if (outlineOpen_ && depth == outlineDepth_) outlineOpen_ = false;
    if (sliceOpen_ && depth == sliceDepth_) finishSlice();
}

void Reader::beginSlice(std::string_view name, size_t depth) {
    sliceOpen_ = true;
    sliceDepth_ = depth;
    sliceTag_ = name;
    // Screens are numbered from 1, and a slice keeps the number current when it began.
    screenAtStart_ = screens_;
    sliceName_.clear();
    sliceEnabled_ = true;
    nameSeen_ = enabledSeen_ = rectSeen_ = contourSeen_ = false;
    outlineOpen_ = false;
    // Clearing keeps the reserved capacity, so later slices reuse the same memory.
    rect_.clear();
    contour_.clear();
}

void Reader::readParam() {
    const Attr* nameAttr = find("name");
    if (!nameAttr) return;
    const Attr* valueAttr = find("value");
    // "default" is consulted only when there is no "value" attribute at all; an empty "value"
    // still wins.
    if (!valueAttr) valueAttr = find("default");
    if (!valueAttr) return;
    const std::string_view name = value(*nameAttr, scratchA_);
    if (name == "Name") {
        if (!nameSeen_) {
            nameSeen_ = true;
            sliceName_ = std::string(value(*valueAttr, scratchB_));
        }
    } else if (name == "Enabled") {
        if (!enabledSeen_) {
            enabledSeen_ = true;
            const std::string_view v = value(*valueAttr, scratchB_);
            // Only these four spellings switch a slice off; other text leaves it enabled.
            sliceEnabled_ = !(v.empty() || v == "0" || v == "false" || v == "False");
        }
    }
}

void Reader::readPoint() {
    const Attr* xa = find("x");
    const Attr* ya = find("y");
    if (!xa || !ya) return;
    std::vector<float>& list = outlineIsContour_ ? contour_ : rect_;
    // Points beyond the limit are dropped, and the outline keeps those it has.
    if (list.size() >= kMaxPoints * 2) return;
    const float x = number(*xa);
    const float y = number(*ya);
    // A bad coordinate discards the whole point. Since x and y are then pushed together, the list
    // always holds complete pairs.
    if (!std::isfinite(x) || !std::isfinite(y) || !(std::fabs(x) < kPointLimit) ||
        !(std::fabs(y) < kPointLimit))
        return;
    list.push_back(x);
    list.push_back(y);
}

void Reader::finishSlice() {
    sliceOpen_ = false;
    outlineOpen_ = false;
    // The contour is preferred as soon as it has three points, which is six floats; otherwise the
    // rectangle is used, even if it is empty.
    std::vector<float>& outline = contour_.size() >= 6 ? contour_ : rect_;
    size_t n = outline.size() / 2;
    // A last point that repeats the first is removed, so a square given as five points becomes
    // four and can pass as a rectangle. Starting at four points leaves at least three.
    if (n >= 4) {
        const float* f = outline.data();
        const float* l = f + 2 * (n - 1);
        if (std::fabs(l[0] - f[0]) < kClosingTolerance && std::fabs(l[1] - f[1]) < kClosingTolerance) {
            outline.resize(outline.size() - 2);
            --n;
        }
    }
    // Elements dropped here take no number in the default names below.
    if (sliceTag_ == "Mask" || n < 3 || out_.slices.size() >= kMaxSlices) return;
    Slice s;
    s.screen = screenAtStart_;
    s.enabled = sliceEnabled_;
    s.points = outline;
    // The count is tested first because isRectangle reads exactly four points.
    s.isRect = n == 4 && isRectangle(s.points.data());
    if (sliceName_.empty()) {
        s.name.reserve(sliceTag_.size() + 6);
        s.name.append(sliceTag_.data(), sliceTag_.size());
        s.name += ' ';
        // The number is the place among the slices kept so far, over all screens: an unnamed third
        // one with the tag "Slice" becomes "Slice 3".
        s.name += std::to_string(out_.slices.size() + 1);
    } else {
        // The moved-from string is cleared by beginSlice before it is used again.
        s.name = std::move(sliceName_);
    }
    out_.slices.push_back(std::move(s));
}

} // namespace

bool parseSliceSet(std::string_view text, SliceSet& out) {
    // Resetting first means that nothing from an earlier parse survives, even when the text is
    // rejected as too short.
    out = SliceSet{};
    if (text.size() < kMinText) return false;
    Reader reader(out);
    return reader.run(text);
}

} // namespace fx

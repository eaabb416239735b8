// A small streaming JSON writer for the trellan tool: objects, arrays, escaped
// strings and round-trip floats. It writes straight to a FILE*; it does not
// build a tree, pretty-print or check that callers balance their calls.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace fx {

class JsonWriter {
public:
    explicit JsonWriter(std::FILE* out) : out_(out) {}

    JsonWriter& beginObject() { open('{'); return *this; }
    JsonWriter& endObject() { close('}'); return *this; }
    JsonWriter& beginArray() { open('['); return *this; }
    JsonWriter& endArray() { close(']'); return *this; }

    // Names an object member; the next value call writes its value.
    JsonWriter& key(std::string_view k)
    {
        separate();
        writeString(k);
        std::fputs(": ", out_);
        afterKey_ = true;
        return *this;
    }

    JsonWriter& value(std::string_view s) { separate(); writeString(s); return *this; }
    JsonWriter& value(const char* s) { return value(std::string_view(s)); }
    JsonWriter& value(bool b) { separate(); std::fputs(b ? "true" : "false", out_); return *this; }
    JsonWriter& value(int64_t v) { separate(); std::fprintf(out_, "%lld", static_cast<long long>(v)); return *this; }
    JsonWriter& value(int32_t v) { return value(static_cast<int64_t>(v)); }
    JsonWriter& value(uint32_t v) { return value(static_cast<int64_t>(v)); }
    JsonWriter& value(double v)
    {
        separate();
        // JSON has no NaN or infinity; null keeps the output parseable.
        if (!std::isfinite(v))
            std::fputs("null", out_);
        else
            std::fprintf(out_, "%.9g", v); // nine digits bring every float back exactly
        return *this;
    }
    JsonWriter& value(float v) { return value(static_cast<double>(v)); }
    JsonWriter& null() { separate(); std::fputs("null", out_); return *this; }

    void newline() { std::fputc('\n', out_); }

private:
    void open(char c)
    {
        separate();
        std::fputc(c, out_);
        first_.push_back(true);
    }
    void close(char c)
    {
        if (!first_.empty())
            first_.pop_back();
        std::fputc(c, out_);
    }
    void separate()
    {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (first_.empty())
            return;
        if (!first_.back())
            std::fputs(", ", out_);
        first_.back() = false;
    }
    // Length of the valid UTF-8 sequence starting at s[i], or 0 (overlong forms,
    // surrogates and code points above U+10FFFF are invalid).
    static size_t utf8Length(std::string_view s, size_t i)
    {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = 0;
        uint32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) { n = 2; cp = c & 0x1Fu; }
        else if (c >= 0xE0 && c <= 0xEF) { n = 3; cp = c & 0x0Fu; }
        else if (c >= 0xF0 && c <= 0xF4) { n = 4; cp = c & 0x07u; }
        else return 0;
        if (i + n > s.size())
            return 0;
        for (size_t k = 1; k < n; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return 0;
            cp = (cp << 6) | (d & 0x3Fu);
        }
        if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return 0;
        return n;
    }

    void writeString(std::string_view s)
    {
        std::fputc('"', out_);
        for (size_t i = 0; i < s.size(); ++i) {
            const char ch = s[i];
            const unsigned char c = static_cast<unsigned char>(ch);
            if (c >= 0x80) {
                // Names come from files in any encoding; JSON must stay valid UTF-8.
                const size_t n = utf8Length(s, i);
                if (n == 0) {
                    std::fputs("\\ufffd", out_);
                } else {
                    std::fwrite(s.data() + i, 1, n, out_);
                    i += n - 1;
                }
                continue;
            }
            switch (c) {
            case '"': std::fputs("\\\"", out_); break;
            case '\\': std::fputs("\\\\", out_); break;
            case '\n': std::fputs("\\n", out_); break;
            case '\r': std::fputs("\\r", out_); break;
            case '\t': std::fputs("\\t", out_); break;
            case '\b': std::fputs("\\b", out_); break;
            case '\f': std::fputs("\\f", out_); break;
            default:
                if (c < 0x20 || c == 0x7f)
                    std::fprintf(out_, "\\u%04x", c);
                else
                    std::fputc(ch, out_);
            }
        }
        std::fputc('"', out_);
    }

    std::FILE* out_;
    std::vector<bool> first_;
    bool afterKey_ = false;
};

} // namespace fx

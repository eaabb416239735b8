// Assembles the embedded shader files into program texts, once per process. The order here is the
// order the plug-in compiles; the dump tool and the CI validation read these same functions.
#include "shaders/shader_sources.h"

#include "shaders/shader_data.h"
#include "shaders/style_table.h"

#include <cstdio>
#include <mutex>

namespace fx::shaders {
namespace {

std::string joined(const detail::EmbeddedText& text) {
    std::string out;
    for (int i = 0; i < text.chunkCount; ++i) out += text.chunks[i];
    return out;
}

const std::string& piece(detail::PieceIndex index) {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> all;
        for (int i = 0; i < detail::kPieceCount; ++i) all.push_back(joined(detail::kPieces[i]));
        return all;
    }();
    return texts[static_cast<size_t>(index)];
}

// A file marker between pieces makes compiler messages traceable to a file.
void appendPiece(std::string& out, const char* name, const std::string& text) {
    out += "\n// ---- ";
    out += name;
    out += "\n";
    out += text;
    if (!text.empty() && text.back() != '\n') out += '\n';
}

// The files of a section one after the other, each behind its marker.
std::string section(const detail::EmbeddedText* pieces, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) appendPiece(out, pieces[i].name, joined(pieces[i]));
    return out;
}

// The band pass's fragment body. Every variant has the edge field, the toolkit and main; `bodies`
// and the dispatch come between toolkit and main when the program draws styles at all.
std::string bandPassBody(const std::string& defines, const std::vector<const StyleBody*>& bodies,
                         bool dispatch) {
    std::string body = defines;
    body += edgeField();
    body += toolkit();
    for (const StyleBody* style : bodies) appendPiece(body, style->file.c_str(), style->source);
    if (dispatch) appendPiece(body, detail::kDispatch.name, styleDispatch());
    appendPiece(body, detail::kPieces[detail::kStyleMain].name, piece(detail::kStyleMain));
    return body;
}

const StyleBody& bodyServing(int styleNumber) {
    const int entry = styleEntryFor(styleNumber);
    for (const StyleBody& body : styleBodies())
        if (body.entry == entry) return body;
    return styleBodies().back(); // unreachable: the bodies serve every number of the table
}

} // namespace

const char* prelude() {
    return piece(detail::kPrelude).c_str();
}
const char* bandVertex() {
    return piece(detail::kBandVertex).c_str();
}
const char* edgeField() {
    static const std::string text = section(&detail::kSharedConstants, 1) +
                                    section(detail::kEdgeFieldPieces, detail::kEdgeFieldPieceCount);
    return text.c_str();
}
const char* toolkit() {
    static const std::string text = section(detail::kToolkitPieces, detail::kToolkitPieceCount);
    return text.c_str();
}
const char* styleMain() {
    return piece(detail::kStyleMain).c_str();
}
const char* upscaleFragmentBody() {
    return piece(detail::kUpscale).c_str();
}
const char* blitFragmentBody() {
    return piece(detail::kBlit).c_str();
}

const char* styleDispatch() {
    static const std::string text = joined(detail::kDispatch);
    return text.c_str();
}

const char* stylePassFragmentBody() {
    static const std::string text = [] {
        std::vector<const StyleBody*> all;
        for (const StyleBody& body : styleBodies()) all.push_back(&body);
        return bandPassBody("", all, true);
    }();
    return text.c_str();
}

const char* styleFragmentBody(int styleNumber) {
    if (styleNumber < 0 || styleNumber >= kStyleCount) styleNumber = kStyleCount - 1;
    static std::once_flag made[kStyleCount];
    static std::string texts[kStyleCount];
    const auto at = static_cast<size_t>(styleNumber);
    std::call_once(made[at], [&] {
        const StyleBody& body = bodyServing(styleNumber);
        // Integers only in the defines: no locale can change how they print.
        char entry[16];
        std::snprintf(entry, sizeof entry, "style%02d", body.entry);
        const std::string defines = "#define FX_STYLE_NUMBER " + std::to_string(styleNumber) +
                                    "\n#define FX_STYLE_ENTRY " + entry + "\n";
        texts[at] = bandPassBody(defines, {&body}, true);
    });
    return texts[at].c_str();
}

const char* ownersFragmentBody() {
    static const std::string text = bandPassBody("#define FX_DIAG_OWNERS\n", {}, false);
    return text.c_str();
}

const char* ownerIdsFragmentBody() {
    static const std::string text =
        bandPassBody("#define FX_DIAG_OWNERS\n#define FX_DIAG_OWNER_IDS\n", {}, false);
    return text.c_str();
}

std::string fragmentSource(const char* body) {
    std::string source = kVersionLine;
    source += prelude();
    source += body ? body : "";
    return source;
}

const std::vector<StyleBody>& styleBodies() {
    static const std::vector<StyleBody> bodies = [] {
        std::vector<StyleBody> all;
        for (int i = 0; i < detail::kStyleBodyCount; ++i) {
            const detail::EmbeddedStyle& style = detail::kStyleBodies[i];
            all.push_back({style.text.name, style.entry,
                           std::vector<int>(style.serves, style.serves + style.serveCount),
                           joined(style.text)});
        }
        return all;
    }();
    return bodies;
}

int styleEntryFor(int styleNumber) {
    // The same fallback as the dispatch's default: the last style's body.
    if (styleNumber < 0 || styleNumber >= kStyleCount) styleNumber = kStyleCount - 1;
    for (const StyleBody& body : styleBodies())
        for (int n : body.serves)
            if (n == styleNumber) return body.entry;
    return styleBodies().back().entry; // unreachable: the bodies serve every number of the table
}

} // namespace fx::shaders

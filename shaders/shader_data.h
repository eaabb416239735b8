// The shader files as embedded by shaders/embed_shaders.cmake: chunked text per file, the GLSL
// constants and style dispatch it generates, and the table of style bodies. Internal to fx_shaders;
// callers use shader_sources.h.
#pragma once

namespace fx::shaders::detail {

struct EmbeddedText {
    const char* name;          // file name relative to shaders/
    const char* const* chunks; // the file's text in pieces short enough for every compiler
    int chunkCount;
};

// One body file; a body may draw several style numbers.
struct EmbeddedStyle {
    EmbeddedText text;
    int entry;         // NN of its entry function styleNN
    const int* serves; // style numbers it draws, entry first
    int serveCount;
};

// Same order as FX_PIECES in pieces.cmake.
enum PieceIndex : int { kPrelude, kBandVertex, kStyleMain, kUpscale, kBlit, kPieceCount };

extern const EmbeddedText kPieces[kPieceCount];
// The constants of glsl_shared.h, then the files of the edge field and of the toolkit, in order.
extern const EmbeddedText kSharedConstants;
extern const EmbeddedText kEdgeFieldPieces[];
extern const int kEdgeFieldPieceCount;
extern const EmbeddedText kToolkitPieces[];
extern const int kToolkitPieceCount;
extern const EmbeddedText kDispatch;
// In file name order. Together they serve each style number of the table exactly once; the
// generated file checks that against the table when it compiles.
extern const EmbeddedStyle kStyleBodies[];
extern const int kStyleBodyCount; // body files, not styles

} // namespace fx::shaders::detail

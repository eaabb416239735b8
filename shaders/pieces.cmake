# The shader files embedded by embed_shaders.cmake, in the order the programs put them together.
# CMakeLists.txt reads this too (for the build dependencies), so a new file is one edit here.

# Single pieces, in the order of PieceIndex in shader_data.h.
set(FX_PIECES prelude.glsl band.vert style_main.glsl upscale.frag blit.frag)

# The edge field, after the constants generated from glsl_shared.h: which primitive owns a fragment,
# and what FxEdge holds for it. No definition may use one from a later file.
set(FX_EDGE_FIELD_PIECES
  edge/tables.glsl
  edge/side_pattern.glsl
  edge/pattern_queries.glsl
  edge/neighbour_walk.glsl
  edge/corners.glsl
  edge/fx_edge.glsl
  edge/rivals.glsl)

# The style toolkit: what the style bodies draw with.
set(FX_TOOLKIT_PIECES
  toolkit/state.glsl
  toolkit/clock.glsl
  toolkit/shapes.glsl
  toolkit/outline.glsl
  toolkit/drawing.glsl
  toolkit/colour.glsl
  toolkit/flames_fog.glsl
  toolkit/bolts_ribbons.glsl
  toolkit/finish.glsl)

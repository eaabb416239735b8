// GL services over the host's OpenGL 4.1 core context: run-time entry points
// and the availability verdict (gl_loader.h), object records (gl_objects.h),
// programs and draw helpers (gl_draw.h). Never makes or switches a context,
// never logs, never throws: failure is a false result or a zero name.
#pragma once

#include "render/gl_draw.h"
#include "render/gl_loader.h"
#include "render/gl_objects.h"

// Wine's ctype.h with the locale-taking tests of tga_ctype_l.h.
#pragma once

#include_next <ctype.h>

#include <tga_ctype_l.h>

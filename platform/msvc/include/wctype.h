// Wine's wctype.h with the locale-taking tests of tga_ctype_l.h.
#pragma once

#include_next <wctype.h>

#include <tga_ctype_l.h>

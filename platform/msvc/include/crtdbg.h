// Wine's crtdbg.h, whose release forms of the debug heap's reporting do nothing, with the report
// modes and files and the report file's setting that it leaves out, doing nothing as well.
#pragma once

#include_next <crtdbg.h>

typedef void* _HFILE;
#define _CRTDBG_MODE_FILE 0x1
#define _CRTDBG_MODE_DEBUG 0x2
#define _CRTDBG_MODE_WNDW 0x4
#define _CRTDBG_REPORT_MODE -1
#define _CRTDBG_INVALID_HFILE ((_HFILE)(long long)-1)
#define _CRTDBG_HFILE_ERROR ((_HFILE)(long long)-2)
#define _CRTDBG_FILE_STDOUT ((_HFILE)(long long)-4)
#define _CRTDBG_FILE_STDERR ((_HFILE)(long long)-5)
#define _CRTDBG_REPORT_FILE ((_HFILE)(long long)-6)
#ifndef _DEBUG
#define _CrtSetReportFile(type, file) ((_HFILE)0)
#endif

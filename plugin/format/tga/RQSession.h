// An abstract class that the module exports for other modules to derive from; nothing here
// creates or uses one. It holds no data, so no standard-library object crosses the module's
// boundary with it (see FilterMain.h).
#pragma once

#include "plugin/format/tga/Export.h"

class TGA_EXPORT RQSession {
  public:
    RQSession(const RQSession&);
    virtual ~RQSession();
    RQSession& operator=(const RQSession&);

    virtual void Run() = 0;

  protected:
    RQSession();
};

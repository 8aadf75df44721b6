#include "plugin/format/tga/RQSession.h"

RQSession::RQSession() = default;

// There is nothing to copy: the class has no data beyond its table of virtual operations.
RQSession::RQSession(const RQSession&) {}

RQSession::~RQSession() {}

RQSession& RQSession::operator=(const RQSession&) {
    return *this;
}

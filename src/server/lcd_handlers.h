// The front-panel display routes of the unix socket: the status record of each display
// type; the query value `disk` leaves the disks out unless it is empty or "1".
#pragma once

#include "platform/http/router.h"
#include "service/core/service_backend.h"

namespace server {

platform::http::Handle LcdSimpleHandle(service::ServiceBackend& s);
platform::http::Handle LcdSt7789Handle(service::ServiceBackend& s);

}  // namespace server

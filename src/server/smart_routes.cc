/*
 * Binds the disk-health paths to their service functions. Every row replies through recordOp, the
 * POSTs included, so none is a bare success reply. The path smart/config/ is registered once for
 * each method, and the list and self-test rows go through addWithTwin instead of add.
 */
#include "server/smart_routes.h"

#include "service/storage/smart_config.h"
#include "service/storage/smart_config_write.h"
#include "service/storage/smart_list.h"
#include "service/storage/smart_outputs.h"

namespace server {

void smartRoutes(Registrar& r) {
    using namespace service;
    r.addWithTwin("GET", "smart/list/", recordOp<SmartGetList>());
    r.add("GET", "smart/log/", recordOp<SmartGetLog>());
    r.add("GET", "smart/config/", recordOp<SmartGetConfig>());
    r.add("POST", "smart/config/", recordOp<SmartPostConfig>());
    r.addWithTwin("POST", "smart/test/", recordOp<SmartPostTest>());
    r.add("POST", "smart/test/result/", recordOp<SmartPostTestResult>());
    r.add("POST", "smart/attribute/result/", recordOp<SmartPostAttributeResult>());
    r.add("POST", "smart/extend/result/", recordOp<SmartPostExtendResult>());
}

}  // namespace server

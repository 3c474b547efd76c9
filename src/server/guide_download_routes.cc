/*
 * Adds the download-service and Docker rows to the shared table, each pairing a path with a
 * service operation. recordOp rows answer with the record the operation builds, successOp rows
 * with a bare success code. The rows come in two functions so that the caller can register others
 * between them.
 */
#include "server/guide_download_routes.h"

#include "service/apps/own_config.h"
#include "service/guide/docker_status.h"
#include "service/guide/docker_transfer.h"
#include "service/guide/download_init.h"
#include "service/guide/download_partitions.h"
#include "service/guide/download_status.h"

namespace server {

void guideDownloadRoutes(Registrar& r) {
    using namespace service;
    r.add("POST", "guide/aria2/init/", successOp<GuideInitAria2>());
    r.add("POST", "guide/qbittorrent/init/", successOp<GuideInitQbittorrent>());
    r.add("POST", "guide/transmission/init/", successOp<GuideInitTransmission>());
    r.add("GET", "guide/download-service/status/", recordOp<GuideGetDownloadServiceStatus>());
    r.add("GET", "guide/download/partition/list/", recordOp<GuideGetDownloadPartitionList>());
    r.add("GET", "guide/docker/partition/list/", recordOp<GuideGetDockerPartitionList>());
    r.add("GET", "guide/docker/status/", recordOp<GuideGetDockerStatus>());
    // A POST that answers with a record, hence recordOp and not successOp.
    r.add("POST", "guide/docker/transfer/", recordOp<GuideDockerTransfer>());
}

void guideDockerSwitchRoutes(Registrar& r) {
    using namespace service;
    r.add("POST", "guide/docker/switch/", successOp<GuideDockerSwitch>());
    r.add("GET", "guide/global-folders/", recordOp<GlobalFoldersGetConfig>());
    r.add("POST", "guide/global-folders/", successOp<GlobalFoldersPostConfig>());
}

}  // namespace server

// The routes of background URL downloads: download_url starts one and answers
// at once, download_progress reports a transfer's record by file name.
#pragma once

#include "filemanager/options.h"
#include "filemanager/reply.h"
#include "filemanager/url_download.h"
#include "platform/form/form.h"

namespace filemanager {

// Form `url`, `filename`, `dir`.
Reply handleDownloadUrl(Downloads& downloads, const platform::form::Form& form);
// Query `filename`.
Reply handleDownloadProgress(const Downloads& downloads, const platform::form::Form& form);

}  // namespace filemanager

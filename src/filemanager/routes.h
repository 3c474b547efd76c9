// The listing and file routes: each turns the options and the request's
// values into one reply. The HTTP layer parses the form and writes the reply.
#pragma once

#include <string>

#include "filemanager/options.h"
#include "filemanager/reply.h"
#include "platform/error.h"
#include "platform/form/form.h"

namespace filemanager {

using platform::form::Form;

// Largest file the editor reads or writes.
constexpr int64_t kMaxEditBytes = 1 << 20;

Reply handleList(const Options& opts, const Form& form);
// Reads the body itself: the file goes straight to its place as it arrives.
Reply handleUpload(const Options& opts, std::string_view contentType, std::string_view rawQuery,
                   platform::io::Reader& body);
Reply handleReadFile(const Options& opts, const Form& form);
Reply handleWriteFile(const Options& opts, const Form& form);

Reply handleCreateFile(const Options& opts, const Form& form);
Reply handleMkdir(const Options& opts, const Form& form);
Reply handleDelete(const Options& opts, const Form& form);
Reply handleRmdir(const Options& opts, const Form& form);
Reply handleRename(const Options& opts, const Form& form);
Reply handleRenameDir(const Options& opts, const Form& form);
Reply handleChmod(const Options& opts, const Form& form);
Reply handleChown(const Options& opts, const Form& form);

Reply handleDeleteBatch(const Options& opts, const Form& form);
Reply handleCopy(const Options& opts, const Form& form);
Reply handleMove(const Options& opts, const Form& form);

// Copies or moves `name` from srcDir to dstDir (both below the work directory).
platform::Error doCopyMove(const Options& opts, const std::string& srcDir, const std::string& dstDir,
                           const std::string& name, bool move);

}  // namespace filemanager

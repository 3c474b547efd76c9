// Package files handed to the system's package manager, and refreshes of its
// package lists. The manager runs directly (no shell) with its standard error
// joined to its standard output; the reply is 200 whatever it did.
#pragma once

#include "filemanager/options.h"
#include "filemanager/reply.h"
#include "platform/form/form.h"

namespace filemanager {

// /bin/opkg install --force-downgrade PATH, for the file resolve(dir, name).
Reply handleInstallIpk(const Options& opts, const platform::form::Form& form);
// /usr/bin/apk add --allow-untrusted PATH.
Reply handleInstallApk(const Options& opts, const platform::form::Form& form);
// opkg update and apk update, found on the search path; request values are ignored.
Reply handleOpkgUpdate(const Options& opts, const platform::form::Form& form);
Reply handleApkUpdate(const Options& opts, const platform::form::Form& form);

}  // namespace filemanager

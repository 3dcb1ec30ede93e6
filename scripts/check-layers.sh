#!/usr/bin/env bash
# Fails when a source includes a project header of a layer it may not use
# (docs/ARCHITECTURE.md, "Layers"). The link catches a call into a layer
# above; this catches what links anyway (an inline function, a constant).
set -euo pipefail
cd "$(dirname "$0")/.."

# A folder and the include prefixes its sources may use, its own included.
rules=(
  "platform/core/     platform/core/"
  "platform/widgets/  platform/"
  "module/host/       platform/ module/host/"
  "host/qlxaLib/      platform/ module/host/ host/qlxaLib/"
  "host/qlLib/        platform/ module/host/ host/qlLib/"
  "host/qlCommon/     platform/ module/host/ host/qlxaLib/ host/qlLib/ host/qlCommon/"
  "host/qlSkin/       platform/ module/host/ host/qlxaLib/ host/qlLib/ host/qlSkin/"
  "host/service/      platform/core/ host/qlxaLib/BusinessService.h host/service/"
  "host/app/          platform/ module/host/ host/qlxaLib/ host/qlLib/ host/service/ host/app/"
  "host/app/HostListFiles  platform/ module/host/ host/ framework/ kmsxwh/"
  "host/app/HostAuditLogDialog  platform/ host/service/ host/app/HostAuditLogDialog framework/io/"
  "framework/         platform/ module/host/ framework/"
  "kmsxwh/            platform/ module/host/ framework/ kmsxwh/"
  "module/            platform/ module/ framework/ kmsxwh/"
)

status=0
for rule in "${rules[@]}"; do
  read -r folder allowed <<<"$rule"
  while IFS= read -r -d '' file; do
    # module/host/ has a rule of its own, and so has the host's scripted
    # export and import, which drive the account filter list's own classes,
    # and the log window, which exports through the list export.
    [[ $folder == module/ && $file == module/host/* ]] && continue
    [[ $folder == host/app/ && $file == host/app/HostListFiles* ]] && continue
    [[ $folder == host/app/ && $file == host/app/HostAuditLogDialog* ]] && continue
    while IFS= read -r included; do
      ok=false
      for prefix in $allowed; do
        [[ $included == "$prefix"* ]] && { ok=true; break; }
      done
      # Only the project's own folders are layers.
      case $included in platform/* | module/* | host/* | framework/* | kmsxwh/*) ;; *) ok=true ;; esac
      if ! $ok; then
        echo "$file includes \"$included\", a layer $folder may not use" >&2
        status=1
      fi
    done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
  done < <(git ls-files -z -- "${folder}*.cpp" "${folder}*.h")
done
exit $status

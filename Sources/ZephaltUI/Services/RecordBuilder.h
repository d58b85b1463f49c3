#pragma once

#include "ZephaltCore/Catalog.h"
#include "ZephaltCore/Date.h"
#include "ZephaltUI/Services/Services.h"

namespace zephalt {

/// The catalog record that a finished upload of `job` would give, made without reading a file or
/// sending anything: the fake storage service returns it and demo mode seeds its archives with it.
///
/// Objects come from `objects(job.plan, job.archiveID)`, each live, uploaded at `uploadedAt`. A
/// bundle's files lie where the zip writer puts them when every planned file is written at its
/// planned size: entries from offset 0 in plan order, each a 30-byte header, the UTF-8 name and
/// the data, so an entry's data starts 30 + name bytes after the end of the previous entry. Their
/// CRC-32 is 0 (no data is read). Individual files are whole objects. Status complete, schema
/// version 1, created at `createdAt`, source path = the scan's root without a trailing "/"; the
/// rest comes from the job. Pure; never fails.
ArchiveRecord makeRecord(const UploadJob& job, Date createdAt, Date uploadedAt);

}  // namespace zephalt

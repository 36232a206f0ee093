/*
 * Turns a schedule into a ZIP archive and back, going through real plan files in a scratch folder
 * both ways. Writing copies the lists into a second PlanStore, lets it save them there and packs
 * the resulting files. Reading picks the plan files out of the archive, checks each count file
 * against its data file, puts the pairs into the scratch folder and has a new PlanStore load them.
 * The first failure ends either direction.
 */
#include "plans/PlanBackup.h"

#include "plans/Folders.h"
#include "plans/Md5.h"
#include "plans/ZipArchive.h"

#include <cstring>
#include <fstream>
#include <optional>

namespace sonavell {
namespace {

constexpr std::size_t kCountFileSize = 20; // int32 count, then the data file's MD5
constexpr std::size_t kFileLimit = 8'388'608;

std::string entryName(std::string_view file)
{
    return std::string(kBackupFolder) + "/" + std::string(file);
}

// The name of a plan file the entry holds: "once_c" at the top of the archive or inside one
// folder (an archive unpacked and packed again by hand has any folder name or none).
std::string_view planFileOf(std::string_view name)
{
    // Accepts "once_c" and "Sonavell/once_c" but not "/once_c" or "a/b/once_c". The view returned
    // points into the argument, so it is valid only as long as the entry's name.
    const std::size_t slash = name.find('/');
    if (slash != std::string_view::npos) {
        // One folder of a plain name, as the backup's own, or none.
        const std::string_view folder = name.substr(0, slash);
        if (folder.empty() || folder == "." || folder == ".." || folder.find('\\') != std::string_view::npos)
            return {};
        name.remove_prefix(slash + 1);
        if (name.find('/') != std::string_view::npos)
            return {};
    }
    for (PlanKind kind : kAllPlanKinds) {
        if (name == countFileName(kind) || name == dataFileName(kind))
            return name;
    }
    return {};
}

bool pairBelongsTogether(PlanKind kind, const std::string& count, const std::string& data)
{
    // The size check comes first because the code below reads 4 and then 16 bytes from count
    // without looking again. An empty data file passes if its count is 0 and the digest is that of
    // no bytes.
    if (count.size() != kCountFileSize || data.size() >= kFileLimit || data.size() % recordSize(kind) != 0)
        return false;
    std::int32_t records = 0;
    std::memcpy(&records, count.data(), sizeof records);
    const Md5Digest digest = md5Of(std::as_bytes(std::span(data.data(), data.size())));
    return records >= 0 && std::size_t(records) == data.size() / recordSize(kind)
        && std::memcmp(count.data() + 4, digest.data(), digest.size()) == 0;
}

bool writeWhole(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Closing before the test makes a failure to flush the buffered bytes show in the stream's
    // state. A file that could not be opened also ends up as false here.
    out.close();
    return bool(out);
}

} // namespace

PlanBackupWrite writePlanBackup(const PlanStore& plans, const std::filesystem::path& scratchFolder, const Clock& clock,
                                const ZipStamp& stamp)
{
    PlanBackupWrite result;
    PlanStore copy(scratchFolder, clock);
    std::vector<ZipEntry> entries;
    for (PlanKind kind : kAllPlanKinds) {
        // list needs the kind as a template argument, so visitKind passes a tag whose type carries
        // it.
        visitKind(kind, [&](auto tag) { copy.replaceList(plans.list<decltype(tag)::value>()); });
        // saved is overwritten for each kind; on success it holds the last kind's result, on
        // failure that of the kind that stopped the backup, with the archive left empty.
        result.saved = copy.save(kind);
        if (!result.saved.ok)
            return result;
        for (std::string_view file : {countFileName(kind), dataFileName(kind)}) {
            int error = 0;
            // The files are read back from the scratch folder, so the archive gets the bytes that
            // the save produced.
            const std::optional<std::string> bytes = readFileStart(scratchFolder / file, kFileLimit, error);
            if (!bytes) {
                result.saved = {false, u"写文件失败"};
                return result;
            }
            entries.push_back({entryName(file), *bytes});
        }
    }
    result.archive = writeZip(entries, stamp);
    return result;
}

PlanBackupRead readPlanBackup(std::string_view archive, const std::filesystem::path& scratchFolder, const Clock& clock)
{
    PlanBackupRead result;
    const ZipRead zip = readZip(archive);
    switch (zip.error) {
    case ZipRead::Error::none: break;
    case ZipRead::Error::notZip: result.error = PlanBackupRead::Error::notZip; return result;
    case ZipRead::Error::compressed: result.error = PlanBackupRead::Error::compressed; return result;
    case ZipRead::Error::damaged: result.error = PlanBackupRead::Error::damagedFile; return result;
    }

    // Each plan file once; an archive holding one twice is not a backup of one schedule.
    std::array<std::optional<std::string>, 2 * kAllPlanKinds.size()> files;
    bool any = false;
    for (const ZipEntry& entry : zip.entries) {
        // Entries that are not plan files are passed over, so extra files in the archive do no
        // harm.
        const std::string_view file = planFileOf(entry.name);
        if (file.empty())
            continue;
        for (std::size_t k = 0; k < kAllPlanKinds.size(); ++k) {
            // Kind k keeps its count file in slot 2k and its data file in slot 2k + 1, so the
            // second kind has slots 2 and 3. files.size() stands for no match.
            const std::size_t slot = file == countFileName(kAllPlanKinds[k]) ? 2 * k
                : file == dataFileName(kAllPlanKinds[k])                     ? 2 * k + 1
                                                                             : files.size();
            if (slot == files.size())
                continue;
            // The folder is already stripped, so "once_c" and "Sonavell/once_c" in one archive
            // count as the same file twice.
            if (files[slot]) {
                result.error = PlanBackupRead::Error::noPlanFiles;
                return result;
            }
            files[slot] = entry.bytes;
            any = true;
        }
    }
    if (!any) {
        result.error = PlanBackupRead::Error::noPlanFiles;
        return result;
    }
    for (std::size_t k = 0; k < kAllPlanKinds.size(); ++k) {
        const PlanKind kind = kAllPlanKinds[k];
        const std::optional<std::string>& count = files[2 * k];
        const std::optional<std::string>& data = files[2 * k + 1];
        // A kind with neither file is allowed and stays false in present; a kind with just one of
        // them is damaged.
        if (!count && !data)
            continue;
        if (!count || !data || !pairBelongsTogether(kind, *count, *data)) {
            result.error = PlanBackupRead::Error::damagedPair;
            result.kind = kind;
            return result;
        }
        result.present[k] = true;
        // Pairs are checked and written kind by kind, so an error in a later kind leaves the
        // earlier files in the scratch folder and their present flags set, while plans stays null.
        if (!writeWhole(scratchFolder / countFileName(kind), *count) || !writeWhole(scratchFolder / dataFileName(kind), *data)) {
            result.error = PlanBackupRead::Error::unwritable;
            return result;
        }
    }
    result.plans = std::make_unique<PlanStore>(scratchFolder, clock);
    // Set before load, so that it already applies while the files are being read.
    result.plans->setLeaveFilesAlone(true);
    // Loads every kind, including those the archive lacks, which is why the scratch folder must
    // start out empty: a leftover file there would be read as part of the backup.
    result.plans->load(std::span(kAllPlanKinds));
    return result;
}

} // namespace sonavell

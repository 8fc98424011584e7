/*
 * Finds, downloads and installs a program update in three calls: check() stores an offer in
 * m_found, download() fetches and verifies it into m_downloaded, and install() copies it over the
 * executable. Each step tests the signed version against the running one again, since that may
 * have changed in between. The mutex guards the state passed between the steps, and m_downloading
 * keeps a second download or an install out while one is running. replace_file_atomically() does
 * the final copy and swaps the file in only once its last check has passed.
 */
#include "plugins/updater/Updater.h"

#include "core/FileDescriptor.h"
#include "core/TemporaryFile.h"
#include "core/TemporaryName.h"
#include "log/Log.h"
#include "net/Http.h"
#include "plugins/updater/Minisign.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

namespace tessivar::plugins::updater {

static constexpr std::string_view log_target = "updater";

namespace {

// An update being downloaded into the update folder: closed when it goes and,
// unless released, deleted.
class DownloadFile {
public:
    // Named as every temporary file of the program, so a start after a crash removes it.
    static ErrorOr<DownloadFile> create(const std::filesystem::path& folder) {
        for (int attempt = 0;; ++attempt) {
            auto path = (folder / temporary_name()).string();
            // O_EXCL makes the call fail if the name exists, even as a symbolic link, so a file
            // put there by someone else is never opened. Reading is needed as well as writing,
            // because install() later reads through a duplicate of this descriptor.
            FileDescriptor file(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
            if (file.is_open())
                return DownloadFile(std::move(file), path);
            // Only a name collision is worth another try with a new name, and the sixteenth one
            // gives up. Other errors, such as a missing folder, return at once.
            if (errno != EEXIST || attempt == 15)
                return Error::from_errno("cannot create a file in " + folder.string(), errno);
        }
    }

    DownloadFile(DownloadFile&& other) noexcept
        : m_file(std::move(other.m_file)), m_path(std::move(other.m_path)), m_keep(other.m_keep) {}
    DownloadFile& operator=(DownloadFile&&) = delete;
    ~DownloadFile() {
        // Closed before the unlink. An empty path means that there is nothing to delete.
        m_file = {};
        if (!m_keep && !m_path.empty())
            ::unlink(m_path.c_str());
    }

    const FileDescriptor& file() const { return m_file; }
    const std::filesystem::path& path() const { return m_path; }

    ErrorOr<void> write(std::string_view data) {
        if (auto written = m_file.write_fully(bytes_of(data)); written.is_error())
            return Error::from_errno("cannot write " + m_path.string(), written.error().code());
        return {};
    }

    // Flushes and closes; the file stays once released.
    ErrorOr<void> finish() {
        // The flush comes first because a write error may show up only here, and after closing
        // there is no descriptor left to ask.
        if (::fsync(m_file.fd()) != 0)
            return Error::from_errno("cannot flush " + m_path.string(), errno);
        if (auto closed = m_file.close(); closed.is_error())
            return Error::from_errno("cannot close " + m_path.string(), closed.error().code());
        return {};
    }

    void release() { m_keep = true; }

private:
    DownloadFile(FileDescriptor file, std::string path) : m_file(std::move(file)), m_path(std::move(path)) {}
    FileDescriptor m_file;
    std::filesystem::path m_path;
    bool m_keep{false};
};

} // namespace

Updater::Updater(UpdaterSettings settings) : m_settings(std::move(settings)) {}

Updater::~Updater() {
    std::error_code ignored;
    // A verified download that was never installed is deleted with the updater; install() clears
    // the path once it has used the file. The error_code overload keeps the destructor from
    // throwing.
    if (!m_downloaded.empty())
        std::filesystem::remove(m_downloaded, ignored);
}

// An update is installed only when it is newer than what runs: a signed older
// build must not be able to bring back what a later one fixed.
static ErrorOr<void> require_newer(const std::string& version, const std::string& current) {
    auto order = compare_versions(version, current);
    // The same version is refused too, as is a pair that cannot be compared, for instance when the
    // running version is not a semantic version.
    if (!order || *order <= 0)
        return Error("The update " + version + " is not newer than the running version " + current);
    return {};
}

// The manifest is not signed: whoever answers for the update service could label
// an older, genuinely signed build as newer. The version that counts is the one
// the release's trusted comment names, and the manifest must announce that one.
static ErrorOr<void> require_signed_newer(const UpdateManifest& update, const std::string& public_key,
                                          const std::string& current) {
    auto key = TRY(parse_public_key(public_key));
    auto signature = TRY(parse_signature(update.signature));
    // Must come before signed_version(): until this signature holds, the comment is only text from
    // the manifest.
    if (auto verified = verify_trusted_comment(key, signature); verified.is_error())
        return Error("The update was refused: " + verified.error().message());
    auto version = signed_version(signature);
    if (!version)
        return Error("The update was refused: its signature names no version");
    std::string_view signed_text = *version;
    if (signed_text.starts_with('v'))
        signed_text.remove_prefix(1);
    // Compared as text and not by order, since compare_versions() ignores build metadata:
    // "1.3.0+b1" signed and "1.3.0" announced is refused. Equality also means the signed version
    // has the valid form that parse_manifest() required of the announced one.
    if (signed_text != update.version)
        return Error("The update was refused: it is announced as " + update.version + " but signed as " +
                     *version);
    return require_newer(update.version, current);
}

// Three outcomes: an error when this endpoint gave no usable answer, an empty optional when it
// answered 204 for no update, and otherwise the manifest. Nothing has been compared with the
// running version yet, and the signature is still unchecked.
static ErrorOr<std::optional<UpdateManifest>> ask(const UpdaterSettings& settings,
                                                  const std::string& address) {
    net::GetRequest request;
    request.url = address;
    request.headers = {"Accept: application/json"};
    request.connect_timeout = settings.connect_timeout;
    request.total_timeout = settings.check_timeout;
    request.max_body_size = 1024 * 1024;
    log::info(log_target, "updater: checking " + address);
    auto outcome = net::http_get(request);
    if (!outcome.result)
        return Error("Could not reach the update service: " + outcome.failure.cause);
    const auto& result = *outcome.result;
    if (result.status == 204)
        return std::optional<UpdateManifest>();
    if (result.status != 200)
        return Error("The update service answered with status " + std::to_string(result.status));
    auto text = net::decode_text(result.body, result.content_type);
    if (text.is_error())
        return Error("The update manifest is unreadable: " + text.error().message());
    auto manifest = parse_manifest(text.value());
    if (manifest.is_error())
        return Error("The update service sent an invalid answer: " + manifest.error().message());
    // A signature is useless against a plain-HTTP download once the manifest itself came over HTTPS.
    if (address.starts_with("https://") && !manifest.value().url.starts_with("https://"))
        return Error("The update service sent an invalid answer: the download address is not https");
    return std::optional<UpdateManifest>(manifest.release_value());
}

ErrorOr<std::optional<UpdateManifest>> Updater::check() {
    // Without a key or an endpoint, updating is switched off, which is reported as "no update" and
    // not as an error. It also means the loop below runs at least once.
    if (m_settings.public_key.empty() || m_settings.endpoints.empty())
        return std::optional<UpdateManifest>();
    // The result is dropped; a malformed key should fail here, before any request is sent.
    TRY(parse_public_key(m_settings.public_key));

    std::string current;
    {
        // install() changes current_version under this mutex. One copy serves the whole check, and
        // the lock is not held during the requests.
        std::lock_guard lock(m_mutex);
        current = m_settings.current_version;
    }
    std::optional<Error> last_failure;
    // The first endpoint with a usable answer decides, even if that answer is "no update". Later
    // ones are asked only after a failure or a refused offer.
    for (const auto& endpoint : m_settings.endpoints) {
        auto address = fill_endpoint(endpoint, m_settings.target, current, m_settings.arch);
        auto answer = ask(m_settings, address);
        if (answer.is_error()) {
            log::warn(log_target, "updater: " + answer.error().message());
            last_failure = answer.release_error();
            continue;
        }
        std::optional<UpdateManifest> found = answer.release_value();
        if (found) {
            // An offer that is not newer counts as "no update" before its signature is looked at,
            // so a service that still announces the running version causes no error.
            auto order = compare_versions(found->version, current);
            if (!order || *order <= 0)
                found.reset();
        }
        if (found) {
            if (auto refused = require_signed_newer(*found, m_settings.public_key, current);
                refused.is_error()) {
                log::warn(log_target, "updater: " + refused.error().message());
                last_failure = refused.release_error();
                continue;
            }
        }
        std::lock_guard lock(m_mutex);
        // An empty answer is stored too and so withdraws an offer from an earlier check.
        m_found = found;
        return found;
    }
    // Every pass either returned or set last_failure, so it holds a value here.
    return *last_failure;
}

ErrorOr<void> Updater::download(const DownloadEvents& events) {
    UpdateManifest update;
    {
        std::lock_guard lock(m_mutex);
        if (!m_found)
            return Error("No update has been found to download");
        if (m_downloading)
            return Error("An update is already being downloaded");
        // Checked again because a check() that overlapped an install may have stored an offer
        // measured against the previous version. The flag is set only after this, so an early
        // return leaves nothing to reset.
        TRY(require_signed_newer(*m_found, m_settings.public_key, m_settings.current_version));
        m_downloading = true;
        update = *m_found;
    }
    // Clears the flag on every way out, including the many TRY returns below.
    struct Done {
        Updater& updater;
        ~Done() {
            std::lock_guard lock(updater.m_mutex);
            updater.m_downloading = false;
        }
    } done{*this};

    auto key = TRY(parse_public_key(m_settings.public_key));
    auto signature = TRY(parse_signature(update.signature));
    auto verifier = TRY(Verifier::start(key, signature));

    std::error_code error;
    std::filesystem::create_directories(m_settings.download_folder, error);
    if (error)
        return Error("Cannot create " + m_settings.download_folder.string() + ": " + error.message());
    auto file = TRY(DownloadFile::create(m_settings.download_folder));

    // The two callbacks can only answer true or false, so the reason for stopping is left in these
    // variables and read once the request has ended. The callbacks hold references to locals of
    // this call.
    std::optional<Error> write_failure;
    long refused_status = 0;
    net::GetRequest request;
    request.url = update.url;
    request.connect_timeout = m_settings.connect_timeout;
    request.total_timeout = std::chrono::milliseconds(0);
    request.stall_timeout = m_settings.stall_timeout;
    request.max_body_size = static_cast<std::size_t>(m_settings.max_download_size);
    request.on_response = [&](long status, std::optional<std::uint64_t> length) {
        if (status < 200 || status >= 300) {
            refused_status = status;
            return false;
        }
        if (length && *length > m_settings.max_download_size)
            return false;
        if (events.started)
            events.started(length);
        return true;
    };
    request.on_body = [&](std::string_view chunk) {
        // The file and the verifier must see the same bytes in the same order. A chunk that could
        // not be written ends the transfer before it is hashed.
        if (auto written = file.write(chunk); written.is_error()) {
            write_failure = written.release_error();
            return false;
        }
        verifier->update(chunk);
        if (events.progress)
            events.progress(chunk.size());
        return true;
    };
    log::info(log_target, "updater: downloading " + update.url);
    auto outcome = net::http_get(request);
    if (!outcome.result) {
        // The specific reasons come first: stopping from a callback also sets the general stopped
        // flag, and a full disk would otherwise be reported as a download that is too large. An
        // announced length above the limit sets neither variable and so ends at the size message.
        if (write_failure)
            return *write_failure;
        if (refused_status)
            return Error("The update download answered with status " + std::to_string(refused_status));
        if (outcome.failure.too_large || outcome.failure.stopped)
            return Error("The update download is larger than allowed");
        return Error("The update download failed: " + outcome.failure.cause);
    }
    // Kept open: the install reads these bytes, whatever is put at the path later.
    auto kept = file.file().duplicate();
    if (kept.is_error())
        return Error::from_errno("cannot keep " + file.path().string(), kept.error().code());
    // Closes the file's own descriptor, which is why the duplicate had to be taken before.
    TRY(file.finish());
    // On a mismatch the function returns before release(), so the destructor deletes the refused
    // file.
    if (auto verified = verifier->finish(); verified.is_error()) {
        log::error(log_target, "updater: refused the download: " + verified.error().message());
        return Error("The downloaded update was refused: " + verified.error().message());
    }
    file.release();
    {
        // Path, descriptor and manifest change together under the lock, so install() cannot pair
        // the bytes of one download with the signature of another. The file of a previous download
        // is deleted first.
        std::lock_guard lock(m_mutex);
        if (!m_downloaded.empty())
            std::filesystem::remove(m_downloaded, error);
        m_downloaded = file.path();
        m_downloaded_file = kept.release_value();
        m_downloaded_update = update;
    }
    log::info(log_target, "updater: downloaded and verified version " + update.version);
    // Called without the mutex held, but before Done has cleared the flag: an install() made from
    // inside this callback is told that the download is still going on.
    if (events.finished)
        events.finished();
    return {};
}

ErrorOr<void> Updater::install() {
    // Held for the whole copy, so neither a new download nor the end of a check can change the
    // state meanwhile.
    std::lock_guard lock(m_mutex);
    if (m_downloading)
        return Error("The update is still being downloaded");
    if (!m_downloaded_file.is_open())
        return Error("No update has been downloaded to install");
    TRY(require_signed_newer(m_downloaded_update, m_settings.public_key, m_settings.current_version));
    // The download folder is the page's to write, so the bytes are checked again
    // as they are copied, from the descriptor kept since the download: what is
    // installed is exactly what was verified.
    auto key = TRY(parse_public_key(m_settings.public_key));
    auto signature = TRY(parse_signature(m_downloaded_update.signature));
    auto verifier = TRY(Verifier::start(key, signature));
    // The verifier sees each chunk as it is copied, and its verdict falls between the last byte
    // and the swap. If anything fails, the executable stays as it was and the download is kept, so
    // the install can be tried again.
    TRY(replace_file_atomically(
        m_downloaded_file.fd(), m_settings.executable,
        [&](std::string_view chunk) { verifier->update(chunk); },
        [&]() -> ErrorOr<void> {
            if (auto verified = verifier->finish(); verified.is_error())
                return Error("The downloaded update changed after it was verified: " +
                             verified.error().message());
            return {};
        }));
    std::error_code ignored;
    std::filesystem::remove(m_downloaded, ignored);
    // With the descriptor closed, a second install() finds nothing to install, and the cleared
    // path leaves the destructor nothing to delete.
    m_downloaded_file = {};
    m_downloaded.clear();
    m_found.reset();
    // What runs after a restart is this version: a later check compares with it.
    m_settings.current_version = m_downloaded_update.version;
    log::info(log_target, "updater: installed the update over " + m_settings.executable.string());
    return {};
}

// Copies the whole source into a staged file and then puts that in place of target. The copied
// callback sees each chunk before it is written; before_replacing runs after the last one and can
// still call the swap off by returning an error. Both may be empty.
ErrorOr<void> replace_file_atomically(int source_fd, const std::filesystem::path& target,
                                      const std::function<void(std::string_view)>& copied,
                                      const std::function<ErrorOr<void>()>& before_replacing) {
    // Beside the executable, which may be anywhere: unnamed until it replaces it.
    auto staged = TRY(TemporaryFile::create_beside(target));
    std::vector<std::uint8_t> buffer(1 << 16);
    for (std::uint64_t offset = 0;;) {
        // Reads at an explicit offset, because a duplicated descriptor shares its file position
        // with the one that wrote the download, which stands at the end. Zero bytes mean the end
        // of the file.
        auto got = pread_fully(source_fd, buffer, offset);
        if (got.is_error())
            return Error::from_errno("cannot read the downloaded update", got.error().code());
        if (got.value() == 0)
            break;
        offset += got.value();
        std::string_view chunk(reinterpret_cast<const char*>(buffer.data()), got.value());
        if (copied)
            copied(chunk);
        if (auto written = staged.descriptor().write_fully(bytes_of(chunk)); written.is_error())
            return Error::from_errno("cannot write beside " + target.string(), written.error().code());
    }
    if (before_replacing)
        TRY(before_replacing());
    TRY(staged.replace(target, TemporaryFile::Flush::Yes, 0755));
    // The rename itself reaches the disk only with the folder.
    auto folder = target.parent_path();
    // A bare file name has no parent path, so the current folder is flushed instead. The new file
    // is already in place by now, so a failure here is not reported as a failed install.
    FileDescriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.is_open())
        ::fsync(dir.fd());
    return {};
}

} // namespace tessivar::plugins::updater

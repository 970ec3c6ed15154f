/*
 * Puts a filter into Open CASCADE's file-system layer that lets a model's reader open the model
 * itself and regular files of limited size in or below its folder. ReadOnlyBeside names the model
 * and must run before the reading starts, since until then the filter lets everything through.
 * Opens then pass through Allowed, which asks RefuseReference and keeps the first reason for
 * FirstRefusal to return. The model and that reason are shared by the whole process, under a
 * mutex.
 */
#include "host/cad/ReferencedFiles.h"

#include <OSD_FileSystem.hxx>
#include <OSD_LocalFileSystem.hxx>

#include <climits>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>

namespace ostrana::cad {

namespace {

std::string FolderOf(const std::string& path)
{
    // "/m/a.step" gives "/m", "/a.step" gives "/", and a bare "a.step" gives ".".
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    // Links and ".." are resolved by the system, and the path must exist; an empty result stands
    // for failure.
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// Open CASCADE's file-system layer, narrowed to the model and what it may name.
class BesideModel : public OSD_FileSystem {
public:
    void Set(const std::string& model)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_model = model;
        m_modelReal = RealPath(model);
        m_refused.clear();
    }
    std::string Refused()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_refused;
    }

    Standard_Boolean IsSupportedPath(const TCollection_AsciiString&) const override { return true; }
    Standard_Boolean IsOpenIStream(const std::shared_ptr<std::istream>& s) const override
    {
        return m_local->IsOpenIStream(s);
    }
    Standard_Boolean IsOpenOStream(const std::shared_ptr<std::ostream>& s) const override
    {
        return m_local->IsOpenOStream(s);
    }
    std::shared_ptr<std::istream> OpenIStream(const TCollection_AsciiString& url,
                                              const std::ios_base::openmode mode, const int64_t offset,
                                              const std::shared_ptr<std::istream>& old) override
    {
        if (!Allowed(url.ToCString()))
            return nullptr;
        return m_local->OpenIStream(url, mode, offset, old);
    }
    std::shared_ptr<std::streambuf> OpenStreamBuffer(const TCollection_AsciiString& url,
                                                     const std::ios_base::openmode mode, const int64_t offset,
                                                     int64_t* length) override
    {
        if (!Allowed(url.ToCString()))
            return nullptr;
        return m_local->OpenStreamBuffer(url, mode, offset, length);
    }

private:
    bool Allowed(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The model is compared by its real path because it may be a link to a file outside its
        // folder, which the rule below would refuse. Without the emptiness test, two paths that
        // cannot be resolved would count as equal.
        if (m_model.empty() || (!m_modelReal.empty() && RealPath(path) == m_modelReal))
            return true;
        std::string resolved;
        const std::string why = RefuseReference(m_model, path, &resolved);
        if (!why.empty() && m_refused.empty())
            m_refused = why;
        return why.empty();
    }

    Handle(OSD_FileSystem) m_local = new OSD_LocalFileSystem();
    std::mutex m_mutex;
    std::string m_model, m_modelReal, m_refused;
};

BesideModel& Guard()
{
    static Handle(BesideModel) guard = [] {
        Handle(BesideModel) g = new BesideModel();
        // Registered once, on first use; true places it ahead of the file systems already there.
        OSD_FileSystem::AddDefaultProtocol(g, true);
        return g;
    }();
    return *guard;
}

} // namespace

// Returns the reason for a refusal, or an empty string if the file may be read; `resolved` is
// written only in the latter case.
std::string RefuseReference(const std::string& model, const std::string& reference, std::string* resolved)
{
    const std::string named = "\"" + reference + "\"";
    if (reference.empty())
        return "a reference names no file";
    const std::string folder = RealPath(FolderOf(model));
    const std::string path = RealPath(reference[0] == '/' ? reference : FolderOf(model) + "/" + reference);
    if (folder.empty() || path.empty())
        return named + " cannot be found";
    // The character after the folder's name must be a slash: for folder "/m", "/m/x" passes, but
    // "/m2/x" shares the prefix and is refused. The root already ends in its slash, so it skips
    // that test.
    if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0 ||
        (folder != "/" && path[folder.size()] != '/'))
        return named + " lies outside the model's folder";
    struct stat st {};
    // A FIFO or a device has no meaningful size to check and could block the reader.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return named + " is not a regular file";
    if (static_cast<uint64_t>(st.st_size) > MaxReferencedFile)
        return named + " is larger than " + std::to_string(MaxReferencedFile >> 20) + " MiB";
    if (resolved)
        *resolved = path;
    return {};
}

void ReadOnlyBeside(const std::string& model)
{
    Guard().Set(model);
}

std::string FirstRefusal()
{
    return Guard().Refused();
}

} // namespace ostrana::cad

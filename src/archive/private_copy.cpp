#include "archive/private_copy.h"

PrivateCopy::~PrivateCopy() {
  if (directory_ != nullptr)
    directory_->clear();
}

std::string_view PrivateCopy::archiveBytes() const {
  const std::vector<unsigned char>& bytes = archive_.contents();
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Status PrivateCopy::make(OwnWorkspace& workspace, const std::string& name,
                         dos::ReplaceableFile::Access access, const std::string& copyName) {
  if (Status opened = archive_.open(name, access); !opened)
    return opened;
  if (Status read = archive_.read(); !read)
    return read;
  const Result<const dos::PrivateDirectory*> directory = workspace.privateDirectory();
  if (!directory)
    return failure(directory.reason());
  directory_ = *directory;
  copyName_ = copyName;
  return directory_->write(copyName_, archiveBytes());
}

Status PrivateCopy::putInPlace(const dos::NewFileNote& note) {
  const Result<std::string> changed = directory_->read(copyName_);
  if (!changed)
    return failure(changed.reason());
  if (*changed == archiveBytes())
    return success();
  archive_.keepModifiedTime();
  replaced_ = true;
  return archive_.replace(*changed, {}, note);
}

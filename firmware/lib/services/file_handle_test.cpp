#include "lib/services/file_handle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/leaks.h"

namespace {

struct Node {
  std::u16string name;
  bool is_directory = false;
  const Node* parent = nullptr;
  bool has_dot = true;
  std::vector<const Node*> entries = {};
};

// An open file of a tree of nodes. It lives on the heap, so that one that is never closed shows as a leak.
struct OpenNode : EFI_FILE_PROTOCOL {
  static OpenNode& Of(EFI_FILE_PROTOCOL* self) { return *static_cast<OpenNode*>(self); }

  static EFI_STATUS Describe(const Node& node, UINTN* size, void* buffer) {
    const size_t needed = SIZE_OF_EFI_FILE_INFO + (node.name.size() + 1) * sizeof(CHAR16);
    if (std::exchange(*size, needed) < needed) return EFI_BUFFER_TOO_SMALL;
    const EFI_FILE_INFO info = {.Size = needed, .Attribute = node.is_directory ? EFI_FILE_DIRECTORY : 0};
    memcpy(buffer, &info, SIZE_OF_EFI_FILE_INFO);
    memcpy(static_cast<char*>(buffer) + SIZE_OF_EFI_FILE_INFO, node.name.c_str(), needed - SIZE_OF_EFI_FILE_INFO);
    return EFI_SUCCESS;
  }

  explicit OpenNode(const Node& opened) : EFI_FILE_PROTOCOL{}, node(opened) {
    Open = [](EFI_FILE_PROTOCOL* self, EFI_FILE_PROTOCOL** file, const CHAR16* name, UINT64, UINT64)
               EFIAPI -> EFI_STATUS {
      const Node& from = Of(self).node;
      const Node* to = TextView(name) == u".." ? from.parent : from.has_dot ? &from : nullptr;
      if (to == nullptr) return EFI_NOT_FOUND;
      *file = new OpenNode(*to);
      return EFI_SUCCESS;
    };
    Close = [](EFI_FILE_PROTOCOL* self) EFIAPI -> EFI_STATUS { return delete &Of(self), EFI_SUCCESS; };
    SetPosition = [](EFI_FILE_PROTOCOL* self, UINT64 to)
                      EFIAPI -> EFI_STATUS { return Of(self).position = to, EFI_SUCCESS; };
    GetInfo = [](EFI_FILE_PROTOCOL* self, const EFI_GUID*, UINTN* size, void* buffer)
                  EFIAPI { return Describe(Of(self).node, size, buffer); };
    Read = [](EFI_FILE_PROTOCOL* self, UINTN* size, void* buffer) EFIAPI -> EFI_STATUS {
      OpenNode& file = Of(self);
      if (file.position == file.node.entries.size()) return *size = 0, EFI_SUCCESS;
      const EFI_STATUS status = Describe(*file.node.entries[file.position], size, buffer);
      if (status == EFI_SUCCESS) ++file.position;
      return status;
    };
  }

  const Node& node;
  size_t position = 0;
};

class FileHandle : public testing::Test {
 protected:
  static File Open(const Node& node) { return File(new OpenNode(node)); }

  Node root_{u"", true, nullptr, false};
  Node folder_{u"efi", true, &root_};
  Node file_{u"x.efi", false, &folder_};
};

TEST_F(FileHandle, NamesAFileFromTheRoot) {
  EXPECT_EQ(*FileHandleFullName(Open(root_)), u"\\");
  EXPECT_EQ(*FileHandleFullName(Open(folder_)), u"\\efi\\");
  EXPECT_EQ(*FileHandleFullName(Open(file_)), u"\\efi\\x.efi");
  ExpectCleanFailureOfEachAllocation([&] { return FileHandleFullName(Open(file_)); });
  folder_.has_dot = false;
  EXPECT_EQ(FileHandleFullName(Open(folder_)).Status(), EFI_NOT_FOUND);
}

TEST_F(FileHandle, WalksADirectoryFromItsStartWhateverTheLengthOfTheNames) {
  const Node long_named{std::u16string(300, u'n')};
  folder_.entries = {&long_named, &file_};
  const File directory = Open(folder_);
  for (int walk = 0; walk < 2; ++walk) {
    EXPECT_EQ(FileHandleFirstEntry(directory)->Name(), long_named.name);
    EXPECT_EQ((*FileHandleNextEntry(directory))->Name(), file_.name);
    EXPECT_FALSE(*FileHandleNextEntry(directory));
  }
}

TEST_F(FileHandle, TellsItsFailuresApart) {
  EXPECT_EQ(FileHandleFirstEntry(Open(file_)).Status(), EFI_NOT_FOUND);
  EXPECT_EQ(FileHandleFirstEntry(Open(folder_)).Status(), EFI_NOT_FOUND);
  EXPECT_EQ(FileHandleQuerySize(nullptr).Status(), EFI_INVALID_PARAMETER);
  EXPECT_EQ(FileHandleDeleteFile({}).Status(), EFI_INVALID_PARAMETER);

  const File broken = Open(file_);
  broken.Get()->GetInfo = [](EFI_FILE_PROTOCOL*, const EFI_GUID*, UINTN*, void*)
                              EFIAPI -> EFI_STATUS { return EFI_NO_MEDIA; };
  EXPECT_EQ(FileHandleChangeSize(broken, 0).Status(), EFI_DEVICE_ERROR);
  EXPECT_EQ(FileHandleTestDirectory(broken).Status(), EFI_INVALID_PARAMETER);
}

TEST_F(FileHandle, CountsWhatTheFileSystemTookAndRefusesANullFile) {
  const LeakCheck leak_check;
  static std::u16string stored_name;
  const File file = Open(file_);
  // A file system that takes three bytes at a time, and records what is stored.
  file.Get()->Write = [](EFI_FILE_PROTOCOL*, UINTN* size, const void*) EFIAPI -> EFI_STATUS {
    *size = std::min<UINTN>(*size, 3);
    return EFI_SUCCESS;
  };
  file.Get()->SetInfo = [](EFI_FILE_PROTOCOL*, const EFI_GUID*, UINTN, const void* info) EFIAPI -> EFI_STATUS {
    stored_name = reinterpret_cast<const CHAR16*>(static_cast<const UINT8*>(info) + SIZE_OF_EFI_FILE_INFO);
    return EFI_SUCCESS;
  };
  EXPECT_EQ(*FileHandleWriteBytes(file, BytesOf(AsciiView("abcde"))), 3);
  ASSERT_TRUE(FileHandleStoreInfo(file, *FileHandleQueryInfo(file)->WithName(u"y.efi")));
  EXPECT_EQ(stored_name, u"y.efi");
  ASSERT_TRUE(FileHandleCloseFile(Open(file_)));

  UINT8 byte = 0;
  EXPECT_EQ(FileHandleReadBytes(nullptr, std::span(&byte, 1)).Status(), EFI_INVALID_PARAMETER);
  EXPECT_EQ(FileHandleWriteBytes(nullptr, std::span(&byte, 1)).Status(), EFI_INVALID_PARAMETER);
  EXPECT_EQ(FileHandleCloseFile({}).Status(), EFI_INVALID_PARAMETER);
  EXPECT_EQ(FileHandleStoreInfo(nullptr, *FileInfo::Create(u"z")).Status(), EFI_INVALID_PARAMETER);
}

}  // namespace

#pragma once

// Exceptions of the picture type and the picture files. what() is the text
// shown to the user exactly as it stands; where a fixed message does not say
// which file or why, FileName() and Detail() carry that for the log.

#include <exception>
#include <stdexcept>
#include <string>

// A picture file could not be read, written or decoded.
class EPictureError : public std::runtime_error {
public:
  explicit EPictureError(const std::string& message, std::string fileName = {},
                         std::string detail = {})
      : std::runtime_error(message), FFileName(std::move(fileName)), FDetail(std::move(detail)) {}
  const std::string& FileName() const { return FFileName; }  // empty when not from a file
  const std::string& Detail() const { return FDetail; }      // the library's own reason, or empty

private:
  std::string FFileName;
  std::string FDetail;
};

// An operation asked of a picture in a form it does not support (for example
// an 8-bit operation on a 24-bit picture), or a size out of range.
class EInvalidGraphicOperation : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The reason an error gives for the user: a picture error's Detail() where
// it has one, else what().
inline std::string ErrorReason(const std::exception& error) {
  const auto* picture = dynamic_cast<const EPictureError*>(&error);
  return picture && !picture->Detail().empty() ? picture->Detail() : error.what();
}

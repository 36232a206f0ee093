#pragma once
// A form posted as multipart/form-data, the way a browser sends a file field: read whole from
// a body the socket has already bounded, with bounds of its own on the parts, their heads and
// their sizes, so that a hand-made body can neither flood memory nor smuggle a second file.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace sonavell::web {

struct MultipartPart {
    QString name;
    QString fileName; // empty for a plain field
    bool isFile = false;
    QByteArray contentType;
    QByteArray body;
};

struct MultipartLimits {
    int maxParts = 4;
    qsizetype maxHeadBytes = 1024;  // the header lines of one part
    qsizetype maxFileBytes = 1024 * 1024;
    qsizetype maxFieldBytes = 1024; // a part that is not a file
};

struct MultipartRead {
    enum class Error {
        none,
        notMultipart, // another content type, or no usable boundary
        malformed,    // a body that is not parts between that boundary
        badHeader,    // a part's header line without a name, or without a form-data disposition
        tooManyParts,
        tooLarge,     // a part, or a part's head, beyond its bound
        repeatedName, // one field name twice: several files in one field, or a token given twice
    };
    Error error = Error::none;
    QList<MultipartPart> parts; // empty on error
    const MultipartPart* part(const QString& name) const;
};

MultipartRead readMultipart(const QByteArray& contentType, const QByteArray& body, const MultipartLimits& limits = {});

} // namespace sonavell::web

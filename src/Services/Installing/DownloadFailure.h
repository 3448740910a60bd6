#pragma once

#include "Services/Common/HttpClient.h"

namespace Quenmark {

// The kinds of failure the user is told apart, in the order ProductInstaller::Describe tries them.
enum class DownloadFailure {
    Exchange,    // no connection, name resolution, TLS, or a status outside 200-299
    Timeout,     // the request and its response headers took longer than allowed
    InputOutput, // reading the response or writing the file failed, or access was refused
    Other,       // anything else (also a start that the system refused)
};

inline DownloadFailure ClassifyHttpError(HttpError error)
{
    switch (error) {
    case HttpError::NameResolution:
    case HttpError::NoConnection:
    case HttpError::Tls:
    case HttpError::HttpStatus:
        return DownloadFailure::Exchange;
    case HttpError::Timeout:
        return DownloadFailure::Timeout;
    case HttpError::None:
    case HttpError::TooLarge:
    case HttpError::Other:
        break;
    }
    return DownloadFailure::Other;
}

} // namespace Quenmark

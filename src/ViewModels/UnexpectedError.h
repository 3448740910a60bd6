#pragma once

#include <QString>

#include <exception>

namespace Quenmark {

// The sentence shown for an unexpected failure that reached a view model: the exception's own text
// when it has one, else "Something went wrong.". Used where a command or a refresh catches what a
// service did not expect (a folder that cannot be created, a file that cannot be moved).
QString DescribeUnexpected(std::exception_ptr failure);

} // namespace Quenmark

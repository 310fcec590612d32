#pragma once
// Test helpers used to live in these namespaces; tests written against them
// keep compiling. New tests use ebtest.
namespace ebtest {}
namespace eb::test {
using namespace ::ebtest;
}
namespace eb::savefile::test {
using namespace ::ebtest;
}
namespace shoptest {
using namespace ::ebtest;
}

// Keeps the support library non-empty while tests/support holds no sources.
namespace kestu_test {
int support_anchor = 0;
}

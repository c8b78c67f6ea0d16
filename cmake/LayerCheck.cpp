// Links one library whole, with only the libraries it declares: a reference
// to anything else fails the link (see CMakeLists.txt, layer checks).
int main() {
  return 0;
}

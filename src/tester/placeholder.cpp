// keeps the library non-empty until its first source arrives
namespace vk_tester_placeholder {
int unused = 0;
}

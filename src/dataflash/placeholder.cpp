// keeps the library non-empty until its first source arrives
namespace vk_dataflash_placeholder {
int unused = 0;
}

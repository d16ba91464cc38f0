// keeps the library non-empty until its first source arrives
namespace vk_sim_placeholder {
int unused = 0;
}

# The VGA renderer on its own.
target_link_libraries(vga_text_test PRIVATE intro_pc)

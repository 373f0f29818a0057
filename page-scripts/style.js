// style page script

// component page script
